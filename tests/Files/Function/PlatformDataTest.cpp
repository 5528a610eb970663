// Digests, base64 and opening links: the standard vectors, the unicode form,
// the file forms' area order, and links reaching a stand-in xdg-open as one
// unchanged argument.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "../Support/FileTestSandbox.h"
#include "BuiltinTestSupport.h"
#include "Files/Buffer/Digest.h"
#include "Files/Function/Function_Platform.h"
#include "Files/Function/PlatformServices.h"
#include "Files/Run/CommandLine.h"
#include "support/ConsoleCapture.h"
#include "support/TestFiles.h"

namespace {

class PlatformDataTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        g_ErrorDialogsSuppressed = true;
        PlatformDigests_Register();
        PlatformLinks_Register();
    }
    std::string Text(const char* name, const std::string& argument) { return CallText(name, {Str(argument)}); }
};

std::string Md5Of(const std::string& bytes)
{
    Md5Context c;
    Md5_Init(&c);
    Md5_Update(&c, bytes.data(), bytes.size());
    uint8_t d[16];
    Md5_Final(&c, d);
    return Digest_Hex(d, 16);
}

TEST_F(PlatformDataTest, StringDigestsGiveTheStandardVectors)
{
    const std::pair<const char*, const char*> md5[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : md5) EXPECT_EQ(Text("md5_string_utf8", text), digest) << text;
    const std::pair<const char*, const char*> sha1[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const auto& [text, digest] : sha1) EXPECT_EQ(Text("sha1_string_utf8", text), digest) << text;
    // A number is digested as its text.
    EXPECT_EQ(CallText("md5_string_utf8", {Real(5)}), Md5Of("5"));
}

TEST_F(PlatformDataTest, UnicodeFormsDigestOneUnitPerCodePoint)
{
    EXPECT_EQ(Text("md5_string_unicode", "abc"), Md5Of(std::string("a\0b\0c\0", 6)));
    // U+00E9 is one unit; U+1F600 is its low 16 bits, then the bits above: not a surrogate pair.
    EXPECT_EQ(Text("md5_string_unicode", "\xC3\xA9\xF0\x9F\x98\x80"), Md5Of(std::string("\xE9\x00\x00\xF6\x01\x00", 6)));
    EXPECT_NE(Text("md5_string_unicode", "\xF0\x9F\x98\x80"), Md5Of(std::string("\x3D\xD8\x00\xDE", 4)));
    EXPECT_EQ(Text("md5_string_unicode", ""), Md5Of(""));
    EXPECT_EQ(Text("sha1_string_unicode", "a").size(), 40u);
}

TEST_F(PlatformDataTest, FileDigestsPreferTheSaveAreaAndAnswerNothingForAMissingFile)
{
    FileTestSandbox box;
    FileTestSandbox::Write(box.bundle + "scores.txt", "bundle");
    EXPECT_EQ(Text("md5_file", "scores.txt"), Md5Of("bundle"));
    FileTestSandbox::Write(box.save + "scores.txt", std::string(5000, 's'));
    EXPECT_EQ(Text("md5_file", "scores.txt"), Md5Of(std::string(5000, 's')));
    EXPECT_EQ(Text("sha1_file", "scores.txt").size(), 40u);
    EXPECT_EQ(Text("md5_file", "missing.txt"), "");
    EXPECT_EQ(Text("sha1_file", "missing.txt"), "");
}

TEST_F(PlatformDataTest, Base64EncodesTextAndDecodesUpToTheFirstStrayCharacterOrZeroByte)
{
    const std::pair<const char*, const char*> encoded[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, code] : encoded) {
        EXPECT_EQ(Text("base64_encode", plain), code) << plain;
        EXPECT_EQ(Text("base64_decode", code), plain) << code;
    }
    EXPECT_EQ(CallText("base64_encode", {Real(5)}), "NQ==");
    EXPECT_EQ(Text("base64_decode", "Zm9v YmFy"), "foo");
    EXPECT_EQ(Text("base64_decode", "Zm9vYmE"), "fooba");
    EXPECT_EQ(Text("base64_decode", "YQBi"), "a");
    EXPECT_EQ(Text("base64_decode", "AGFi"), "");
    EXPECT_EQ(Text("base64_decode", "!!!"), "");
}

TEST(OpenUrlNormaliseTest, BackslashesTurnAndSlashRunsCollapse)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://a//b///c", "http://a/b/c"},
        {"http:///a", "http://a"},
        {"https:\\\\host\\x", "https://host/x"},
        {"file:////home//x", "file:///home/x"},
        {"FILE:///a", "FILE:///a"},
        {"//x", "/x"},
        {"mailto:a@b.c", "mailto:a@b.c"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(OpenURL_Normalise(in), out) << in;
}

// A stand-in xdg-open first on PATH that writes how many arguments it got and
// its first one into a record file.
class LinkTest : public PlatformDataTest {
protected:
    void SetUp() override
    {
        PlatformDataTest::SetUp();
        char pattern[] = "/tmp/pkx_xdg_XXXXXX";
        m_dir = mkdtemp(pattern);
        m_record = m_dir + "/record";
        const std::string script = m_dir + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\n{ printf '%s\\n' \"$#\"; printf '%s' \"$1\"; } > \"$PKX_XDG_RECORD.part\"\n"
                                 "mv \"$PKX_XDG_RECORD.part\" \"$PKX_XDG_RECORD\"\n";
        ::chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        m_oldPath = path != nullptr ? path : "";
        setenv("PATH", (m_dir + ":" + m_oldPath).c_str(), 1);
        setenv("PKX_XDG_RECORD", m_record.c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_oldPath.c_str(), 1);
        unsetenv("PKX_XDG_RECORD");
        std::remove(m_record.c_str());
        std::remove((m_dir + "/xdg-open").c_str());
        ::rmdir(m_dir.c_str());
        PlatformDataTest::TearDown();
    }
    // "<count>\n<first argument>" once the stand-in ran; "" when it did not within 10 s.
    std::string Opened()
    {
        for (int i = 0; i < 1000; ++i) {
            std::string got = ReadFile(m_record);
            if (!got.empty()) {
                std::remove(m_record.c_str());
                return got;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }
    std::string m_dir, m_record, m_oldPath;
};

TEST_F(LinkTest, AnAddressReachesXdgOpenAsOneUnchangedArgument)
{
    const std::string address = "https://example.com/a;b?q=\"x\"&r='y'&s=$(touch /tmp/pwned)`id`|cat";
    EXPECT_EQ(CallReal("url_open", {Str(address)}), 0.0);
    EXPECT_EQ(Opened(), "1\n" + address);
    EXPECT_EQ(CallReal("url_open_ext", {Str("mailto:a@b.c"), Str("_blank")}), 0.0);
    EXPECT_EQ(Opened(), "1\nmailto:a@b.c");
    EXPECT_EQ(CallReal("url_open_full", {Str("http://a//b"), Str("_blank"), Str("opts")}), 0.0);
    EXPECT_EQ(Opened(), "1\nhttp://a/b");
}

TEST_F(LinkTest, RefusedAddressesStartNothing)
{
    struct Case {
        const char* address;
        const char* error;
    };
    const Case cases[] = {
        {"FILE:/etc/passwd", "Requested URI protocol is not supported."},
        {"file:///etc/passwd", "Requested URI protocol is not supported."},
        {"JavaScript:alert(1)", "Requested URI protocol is not supported."},
        {"nothing_here.txt",
         "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included "
         "file."},
        {"C:\\nothing_here.txt",
         "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included "
         "file."},
    };
    FileTestSandbox box;
    for (const Case& c : cases) {
        EXPECT_EQ(CallReal("url_open", {Str(c.address)}), 0.0) << c.address;
        EXPECT_EQ(TakeError(), c.error) << c.address;
    }
    // xdg-open would take a leading '-' for an option.
    ConsoleCapture console;
    EXPECT_EQ(CallReal("url_open", {Str("--help:x")}), 1.0);
    EXPECT_NE(console.text().find("OpenURL: Refused"), std::string::npos);
    EXPECT_EQ(CallReal("url_open", {Str("http://a"), Str("b")}), 0.0);
    EXPECT_EQ(TakeError(), "Illegal argument count");
    EXPECT_EQ(CallReal("url_open", {Real(5)}), 0.0);
    EXPECT_EQ(TakeError(), "Illegal argument type");
    g_RunOptions.wallpaper = true;
    CallReal("url_open_ext", {Str("http://a"), Str("b")});
    g_RunOptions.wallpaper = false;
    EXPECT_EQ(TakeError(), "Error :: url_open_ext invalid in a Live Wallpaper\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ReadFile(m_record), "");
}

TEST_F(LinkTest, AnAreaFileOpensByItsAbsolutePath)
{
    FileTestSandbox box;
    FileTestSandbox::Write(box.bundle + "manual.html", "bundle");
    EXPECT_EQ(CallReal("url_open", {Str("manual.html")}), 0.0);
    EXPECT_EQ(Opened(), "1\nfile://" + box.bundle + "manual.html");
    FileTestSandbox::Write(box.save + "manual.html", "save");
    EXPECT_EQ(CallReal("url_open", {Str("manual.html")}), 0.0);
    const std::string opened = Opened();
    EXPECT_EQ(opened, "1\nfile://" + box.save + "manual.html");
    EXPECT_EQ(opened.rfind("1\nfile:///", 0), 0u);
}

}  // namespace
