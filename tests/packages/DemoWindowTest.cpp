// The demo host's main window, driven through its buttons: listing into the
// grid, testing, extracting all or the selected rows into the folder chosen
// in the folder browser, and the event log.
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DemoMain.h"
#include "VclTest.h"
#include "vcl/Forms.h"

namespace fs = std::filesystem;
namespace vt = vcl::test;

namespace {

class DemoWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TFormDemoMain>(nullptr);
        form->VEKUnACE1->SetShowCommentsDlg(false);
        out = fs::path(vt::PngDir()).parent_path() / "demo-window" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(out);
        fs::create_directories(out);
        form->VEKFolderSelectDlg1->SetDefaultDirectory(out.string());
    }

    std::string LastLog() const {
        vcl::TStrings* lines = form->MemoLog->Lines();
        return lines->Count() ? lines->Strings(lines->Count() - 1) : "";
    }

    std::set<std::string> FilesIn(const fs::path& dir) const {
        std::set<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) files.insert(fs::relative(e.path(), dir).string());
        return files;
    }

    void Click(vcl::TControl* button) { vt::ClickWidget(button->Widget()); }

    std::unique_ptr<TFormDemoMain> form;
    fs::path out;
};

TEST_F(DemoWindowTest, ArchiveButtonsWaitForAnArchive) {
    for (vcl::TButton* b :
         {form->ButtonList, form->ButtonTest, form->ButtonExtractAll, form->ButtonExtractSelected})
        EXPECT_FALSE(b->Enabled()) << b->Name();
    EXPECT_TRUE(form->ButtonOpen->Enabled());
    form->SetArchive(VEK_SAMPLE_ARCHIVE);
    for (vcl::TButton* b :
         {form->ButtonList, form->ButtonTest, form->ButtonExtractAll, form->ButtonExtractSelected})
        EXPECT_TRUE(b->Enabled()) << b->Name();
    EXPECT_EQ(form->EditArchive->Text(), VEK_SAMPLE_ARCHIVE);
}

TEST_F(DemoWindowTest, ListFillsTheGridThroughDisplayGrid) {
    form->SetArchive(VEK_SAMPLE_ARCHIVE);
    Click(form->ButtonList);
    EXPECT_EQ(LastLog(), "RetrieveHeaderList: 9 entries");
    ASSERT_EQ(form->StringGridEntries->RowCount(), 10);
    EXPECT_EQ(form->StringGridEntries->Cells(0, 0), "Filename");
    EXPECT_EQ(form->StringGridEntries->Cells(0, 1), "notes");
    EXPECT_EQ(form->StringGridEntries->Cells(0, 9), "the-lighthouse.txt");
    EXPECT_EQ(form->StringGridEntries->Cells(5, 9), "sample.ace");
}

TEST_F(DemoWindowTest, TestLogsEveryEventInOrder) {
    form->SetArchive(VEK_SAMPLE_ARCHIVE);
    form->VEKUnACE1->SetShowProgressDlg(false);
    Click(form->ButtonTest);
    std::vector<std::string> log = form->MemoLog->Lines()->ToVector();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log.front(), "OnChangeVolume: " VEK_SAMPLE_ARCHIVE);
    EXPECT_EQ(log[1], "BeforeTest");
    EXPECT_EQ(log[2], "DuringTest: notes");
    EXPECT_EQ(log[log.size() - 2], "AfterTest");
    EXPECT_EQ(log.back(), "TestAllFiles: 128 (end of archive)");
    EXPECT_EQ(std::count(log.begin(), log.end(), "OnProcessData: 1880 bytes"), 1) << "readme.txt";
}

TEST_F(DemoWindowTest, ExtractAllGoesWhereTheFolderBrowserSays) {
    form->SetArchive(VEK_SAMPLE_ARCHIVE);
    {
        vt::ModalAnswerer answer({vt::Click("BitBtnExtractTo")});
        Click(form->ButtonExtractAll);
        EXPECT_TRUE(answer.Done()) << answer.Error();
    }
    EXPECT_EQ(LastLog(), "ExtractAllFiles: 128 (end of archive)");
    EXPECT_EQ(FilesIn(out).size(), 7u);
    EXPECT_TRUE(FilesIn(out).count("notes/letters/reply.txt"));
}

TEST_F(DemoWindowTest, CancellingTheFolderBrowserExtractsNothing) {
    form->SetArchive(VEK_SAMPLE_ARCHIVE);
    {
        vt::ModalAnswerer answer({vt::Click("Cancel")});
        Click(form->ButtonExtractAll);
        EXPECT_TRUE(answer.Done()) << answer.Error();
    }
    EXPECT_EQ(LastLog(), "Folder selection cancelled");
    EXPECT_TRUE(FilesIn(out).empty());
}

TEST_F(DemoWindowTest, ExtractSelectedTakesTheSelectedRowsOnly) {
    form->SetArchive(VEK_SAMPLE_ARCHIVE);
    Click(form->ButtonExtractSelected);
    EXPECT_EQ(LastLog(), "No rows selected");  // and no dialog

    Click(form->ButtonList);
    form->SelectRows({4, 8});
    ASSERT_EQ(form->SelectedRows(), (std::vector<int>{4, 8}));
    {
        vt::ModalAnswerer answer({vt::Click("BitBtnExtractTo")});
        Click(form->ButtonExtractSelected);
        EXPECT_TRUE(answer.Done()) << answer.Error();
    }
    EXPECT_EQ(LastLog(), "ExtractSelectedFiles (2 entries): 128 (end of archive)");
    EXPECT_EQ(FilesIn(out), (std::set<std::string>{"notes/letters/reply.txt", "readme.txt"}));
}

}  // namespace
