// Names for parameterised tests over a table of cases and the load sizes
// each case is read at: the case's name and the size, as in CR_LF_load_3.
#pragma once

#include <string>
#include <tuple>

namespace txtcel::testing {

struct case_and_load_size_name {
    template <class Info>
    std::string operator()(const Info& info) const {
        return std::string(std::get<0>(info.param).name) + "_load_" +
               std::to_string(std::get<1>(info.param));
    }
};

}  // namespace txtcel::testing
