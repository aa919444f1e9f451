// Helpers shared by the archive component's tests: temporary folders, the
// fixture folder, an event recorder and a component that goes away with the
// test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/VEKUnACE.h"
#include "archive/VEKUnACT.h"
#include "archive/VEKUnAFE.h"
#include "archive/VEKUnAPa.h"
#include "archive/VEKUnAPr.h"

namespace archive_test {

namespace fs = std::filesystem;

// A folder of its own for one test, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vekunace-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // A subfolder, created.
    std::string Sub(const std::string& name) const {
        fs::path p = fs::path(path_) / name;
        fs::create_directories(p);
        return p.string();
    }
    std::string File(const std::string& name) const { return (fs::path(path_) / name).string(); }

private:
    std::string path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A message as the box shows it: its line breaks, CR LF or LF, as LF.
inline std::string Shown(std::string text) {
    for (std::size_t p; (p = text.find("\r\n")) != std::string::npos;) text.erase(p, 1);
    return text;
}

// The names of the events as the component fires them, each with the
// CurrentFile it saw.
struct EventLog {
    std::vector<std::string> names;
    std::vector<std::string> files;

    void Attach(TVEKUnACE* ace) {
        auto record = [this, ace](const char* name) {
            return [this, ace, name](vcl::TObject* sender) {
                EXPECT_EQ(sender, ace) << name;
                names.push_back(name);
                files.push_back(ace->CurrentFile);
            };
        };
        ace->BeforeExtract = record("BeforeExtract");
        ace->DuringExtract = record("DuringExtract");
        ace->AfterExtract = record("AfterExtract");
        ace->BeforeTest = record("BeforeTest");
        ace->DuringTest = record("DuringTest");
        ace->AfterTest = record("AfterTest");
        ace->OnChangeVolume = record("OnChangeVolume");
        ace->OnProcessData = record("OnProcessData");
    }
    // The names without the library's callbacks (their number depends on the
    // data).
    std::vector<std::string> RunEvents() const {
        std::vector<std::string> out;
        for (const std::string& n : names)
            if (n != "OnChangeVolume" && n != "OnProcessData") out.push_back(n);
        return out;
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (const std::string& e : names) n += e == name;
        return n;
    }
};

// Every test gets a fresh component and drops it at its end; the references
// of the package must be back to nil then.
class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ACECancelProcess = RARCancelProcess = ZIPCancelProcess = false;
        ace = new TVEKUnACE(nullptr);
    }
    void TearDown() override {
        delete ace;
        ace = nullptr;
        EXPECT_EQ(RefVEKUnACE, nullptr);
        EXPECT_EQ(FormVEKUnACT, nullptr);
        EXPECT_EQ(FormVEKUnAFE, nullptr);
        EXPECT_EQ(FormVEKUnAPr, nullptr);
        EXPECT_EQ(FormVEKUnAPa, nullptr);
    }

    std::vector<std::string> Lines(const vcl::TStringList& list) const { return list.ToVector(); }

    TVEKUnACE* ace = nullptr;
    TempDir dir;
};

}  // namespace archive_test
