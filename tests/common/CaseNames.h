// CaseNames.h - readable names for the cases of parametrised tests.
//
//     INSTANTIATE_TEST_SUITE_P(Table, VolumeNames, ::testing::ValuesIn(kCases),
//                              vektest::NamedBy<&NameCase::current>());
//
// gives Table/VolumeNames.FollowTheSeries/set_ace rather than a dump of the
// parameter's bytes, which changes from build to build.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace vektest {

// Letters and digits of `text`, every other run of characters one '_', at
// most 40 characters; "empty" for a text with neither.
inline std::string Identifier(std::string_view text) {
    std::string id;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            id += c;
        } else if (!id.empty() && id.back() != '_') {
            id += '_';
        }
        if (id.size() == 40) break;
    }
    while (!id.empty() && id.back() == '_') id.pop_back();
    return id.empty() ? "empty" : id;
}

// A name generator: the identifier of one field of the parameter. With
// Indexed, the case's index goes first, for tables whose texts may come out
// alike ("a/../x" and "a\\..\\x").
template <auto Field, bool Indexed = false>
struct NamedBy {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        std::string id = Identifier(info.param.*Field);
        if (!Indexed) return id;
        return "c" + std::to_string(info.index) + "_" + id;
    }
};

}  // namespace vektest
