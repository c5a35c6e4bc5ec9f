// Brennik.exe's version resource, read from the built program the way Explorer's
// Properties > Details reads it.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win/window.h"

namespace {

// Reads the version block of the program at BRENNIK_EXE into a buffer before each test, then
// compares its strings and its fixed binary part with the build's constants. VerQueryValueA hands
// back pointers into that buffer, not copies, so the buffer must not be resized or freed while
// they are in use. A fatal failure in SetUp keeps the test body from running on an empty buffer.
class VersionResource : public ::testing::Test {
protected:
    void SetUp() override {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(BRENNIK_EXE, &ignored);
        ASSERT_GT(size, 0u) << BRENNIK_EXE << " has no version resource";
        data.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(BRENNIK_EXE, 0, size, data.data()));
    }

    // A string under the first translation the resource lists, as Explorer looks it up.
    std::string Text(const char* name) {
        struct Translation {
            WORD language, codePage;
        }* translations = nullptr;
        UINT length = 0;
        // The length is in bytes, so a list too short for one language and code page pair counts
        // as none.
        if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                            &length) || length < sizeof *translations)
            return "(no translation)";
        char path[128];
        // Both numbers become four hex digits: 0x409 and 1252 give the table name 040904e4.
        wsprintfA(path, "\\StringFileInfo\\%04x%04x\\%s", translations->language, translations->codePage, name);
        char* value = nullptr;
        if (!VerQueryValueA(data.data(), path, reinterpret_cast<void**>(&value), &length)) return "(missing)";
        // For a string the length counts the closing null: "Brennik" reports 8 and yields 7
        // characters. Zero is kept apart because the unsigned subtraction would wrap.
        return std::string(value, length ? length - 1 : 0);
    }

    std::vector<char> data;
};

TEST_F(VersionResource, IsUsEnglishInTheAnsiCodePage) {
    WORD* translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    // Four bytes are one pair of WORDs, so the translation that Text picks is the only one.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x409);
    EXPECT_EQ(translation[1], 1252);
}

TEST_F(VersionResource, NamesTheProgramAndTheReleaseVersion) {
    EXPECT_EQ(Text("ProductName"), "Brennik");
    EXPECT_EQ(Text("InternalName"), "Brennik");
    EXPECT_EQ(Text("OriginalFilename"), "Brennik.exe");
    EXPECT_EQ(Text("FileVersion"), BRENNIK_VERSION);
    EXPECT_EQ(Text("ProductVersion"), BRENNIK_VERSION);
    // The full commit, so that a release names what to rebuild.
    EXPECT_EQ(Text("SourceCommit"), BRENNIK_SOURCE_COMMIT);
    // For plain hex both searches give npos; with a "-modified" suffix both give the position of
    // its hyphen, so no other ending passes.
    EXPECT_EQ(Text("SourceCommit").find_first_not_of("0123456789abcdef"),
              Text("SourceCommit").find("-modified"));
    EXPECT_GE(Text("SourceCommit").size(), 40u);
    EXPECT_NE(Text("FileDescription").find("Brennik"), std::string::npos) << Text("FileDescription");
    const std::string about = kAboutText;
    // The second line of the text, without its newline; if no further newline follows, substr
    // takes the rest.
    const size_t start = about.find('\n') + 1;
    const std::string authorLine = about.substr(start, about.find('\n', start) - start);
    EXPECT_EQ(Text("LegalCopyright"), authorLine) << "the About box's author line";
}

TEST_F(VersionResource, FixedPartCarriesTheSameNumbers) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    char text[64];
    // Each DWORD packs two numbers, high word first: 1.2.3 is 0x00010002 and 0x00030000, with the
    // fourth number checked separately.
    wsprintfA(text, "%u.%u.%u", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
              HIWORD(fixed->dwFileVersionLS));
    EXPECT_STREQ(text, BRENNIK_VERSION);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), 0);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileFlagsMask, static_cast<DWORD>(VS_FFI_FILEFLAGSMASK));
    EXPECT_EQ(fixed->dwFileFlags, 0u) << "a release: not a debug, pre-release, patched or private build";
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
}

}  // namespace
