// The component in a host that made no vcl::TApplication: Execute raises a
// clear error instead of letting Qt abort the program, and nothing of the
// browser stays behind.
#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "folderselect/VEKFSDlg.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace {

TEST(NoApplication, ExecuteRaisesAndKeepsTheSelection) {
    ASSERT_EQ(vcl::Application, nullptr);
    TVEKFolderSelectDlg dlg(nullptr);  // a component needs no application
    try {
        dlg.Execute();
        FAIL() << "Execute showed a browser without an application";
    } catch (const vcl::EInvalidOperation& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("create a vcl::TApplication first"));
    }
    EXPECT_EQ(dlg.SelectedDirectory(), "");
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

}  // namespace
