// The contract between each form layout the packages carry and its form
// class: every control the layout makes is bound to a field of its name,
// every handler the layout names is published, and the class binds and
// publishes nothing the layout lacks. A name mistyped on either side fails
// here, before any form is shown.
#include <QDirIterator>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "VclTest.h"
#include "archive/VEKUnACT.h"
#include "archive/VEKUnAFE.h"
#include "archive/VEKUnAPa.h"
#include "archive/VEKUnAPr.h"
#include "folderselect/VEKFSDlg.h"
#include "folderselect/VEKNFDlg.h"
#include "vcl/Forms.h"

namespace {

struct LayoutCase {
    std::string resource;
    std::function<vcl::TForm*()> make;
};

std::ostream& operator<<(std::ostream& os, const LayoutCase& c) { return os << c.resource; }

const LayoutCase kLayouts[] = {
    {":/VEKUAPkg/VEKUnACT.ui", [] { return new TFormVEKUnACT(nullptr); }},
    {":/VEKUAPkg/VEKUnAFE.ui", [] { return new TFormVEKUnAFE(nullptr); }},
    {":/VEKUAPkg/VEKUnAPa.ui", [] { return new TFormVEKUnAPa(nullptr); }},
    {":/VEKUAPkg/VEKUnAPr.ui", [] { return new TFormVEKUnAPr(nullptr); }},
    {":/VEKFSPkg/VEKFSDlg.ui", [] { return new TVEKFSDlg(nullptr); }},
    {":/VEKFSPkg/VEKNFDlg.ui", [] { return new TFormVEKNFDlg(nullptr); }},
};

std::set<std::string> Set(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

// Every layout in the packages' resources has its case above.
TEST(LayoutContract, EveryLayoutOfThePackagesIsChecked) {
    std::vector<std::string> shipped;
    for (const char* root : {":/VEKUAPkg", ":/VEKFSPkg"}) {
        QDirIterator it(root, {"*.ui"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) shipped.push_back(it.next().toStdString());
    }
    EXPECT_FALSE(shipped.empty());
    for (const std::string& ui : shipped)
        EXPECT_TRUE(std::any_of(std::begin(kLayouts), std::end(kLayouts),
                                [&](const LayoutCase& c) { return c.resource == ui; }))
            << ui << " has no form class in this test";
}

class EachLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(EachLayout, NamesTheSameFieldsAndHandlersAsItsClass) {
    std::unique_ptr<vcl::TForm> form(GetParam().make());
    ASSERT_FALSE(form->LayoutControls().empty());
    EXPECT_EQ(Set(form->LayoutControls()), Set(form->BoundFields()))
        << "controls of the layout (left) and fields the class binds (right)";
    EXPECT_EQ(form->LayoutControls().size(), Set(form->LayoutControls()).size())
        << "a control name appears twice in the layout";
    EXPECT_EQ(Set(form->LayoutHandlers()), Set(form->PublishedHandlers()))
        << "handlers the layout names (left) and the class publishes (right)";
    EXPECT_TRUE(form->UnresolvedHandlers().empty());
}

INSTANTIATE_TEST_SUITE_P(Packages, EachLayout, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& p) {
                             std::string n =
                                 p.param.resource.substr(p.param.resource.rfind('/') + 1);
                             return n.substr(0, n.find('.'));
                         });

}  // namespace
