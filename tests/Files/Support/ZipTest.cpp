// Zip archives made here with libzip: extraction at once and in the
// background, refused entries, archives built from files, corrupted archives,
// and the buffers every operation gives back.
#include <zip.h>

#include <chrono>
#include <thread>

#include "../Support/FileTestSandbox.h"
#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_Zip.h"
#include "Files/Run/Startup.h"
#include "Files/Support/Zip.h"
#include "Platform/JobManager.h"
#include "Platform/Mutex.h"
#include "tests/Files/IO/AsyncTestSupport.h"

namespace {

struct Entry {
    std::string name;  // a trailing '/' makes a folder
    std::string bytes;
};

// An archive of the entries, deflated.
std::string MakeArchive(const std::vector<Entry>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* output = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(output);
    zip_t* archive = zip_open_from_source(output, ZIP_TRUNCATE, &error);
    for (const Entry& e : entries) {
        if (!e.name.empty() && e.name.back() == '/') {
            zip_dir_add(archive, e.name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        zip_source_t* source = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
        zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    zip_close(archive);
    zip_stat_t info;
    zip_source_open(output);
    zip_source_stat(output, &info);
    std::string bytes(info.size, '\0');
    zip_source_read(output, bytes.data(), info.size);
    zip_source_close(output);
    zip_source_free(output);
    zip_error_fini(&error);
    return bytes;
}

// The entries of an archive file: name -> bytes.
std::map<std::string, std::string> ReadArchive(const std::string& path)
{
    std::map<std::string, std::string> found;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) return found;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t info;
        zip_stat_index(archive, zip_uint64_t(i), 0, &info);
        std::string bytes(info.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (info.size > 0) zip_fread(file, bytes.data(), info.size);
        zip_fclose(file);
        found[info.name] = bytes;
    }
    zip_discard(archive);
    return found;
}

const std::string kLong(3000, 'z');
const std::vector<Entry> kMixed = {{"a.txt", "alpha"},  {"sub/b.txt", "beta"}, {"../x", "escape"},
                                   {"..", "up"},        {"a/../..", "up too"}, {"dir/", ""},
                                   {"empty.txt", ""},   {"long.txt", kLong}};

class ZipTest : public AsyncEventTest {
protected:
    void SetUp() override
    {
        AsyncEventTest::SetUp();
        Buffer_AsyncReset();
        Buffer_FreeAll();
        RuntimeError_ClearLast();
        m_savedJobs = g_JobManager;
        g_JobManager = new JobManager();
        g_JobManager->Init();
        m_liveBuffers = Buffer_CountLive(nullptr, nullptr);
    }
    void TearDown() override
    {
        delete g_JobManager;
        g_JobManager = m_savedJobs;
        HTTP_ResetForTests();
        Buffer_AsyncReset();
        Buffer_FreeAll();
        Function_FreeTable();
        AsyncEventTest::TearDown();
    }

    // Frames until `count` events have arrived (and a few more, to see that
    // no other follows): the asynchronous pass and the main worker's jobs
    // under the frame's buffer lock, as the main loop runs them.
    static std::vector<SeenAsyncEvent> Frames(size_t count)
    {
        std::vector<SeenAsyncEvent> events;
        int32_t quiet = 0;
        for (int32_t frame = 0; frame < 4000 && quiet < 5; ++frame) {
            RunnerMutex_Lock(Buffer_FrameMutex());
            HandleAsyncEvents();
            g_JobManager->RunMainJobs(1000000);
            RunnerMutex_Unlock(Buffer_FrameMutex());
            for (SeenAsyncEvent& e : TakeEvents()) events.push_back(e);
            if (events.size() >= count) ++quiet;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return events;
    }
    static void ExpectOneEvent(const std::vector<SeenAsyncEvent>& events, int32_t id, const char* status)
    {
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].subType, ZIP_ASYNC_EVENT);
        EXPECT_EQ(events[0].Get("id"), std::to_string(id));
        EXPECT_EQ(events[0].Get("status"), status);
    }
    void ExpectBuffersGivenBack() { EXPECT_EQ(Buffer_CountLive(nullptr, nullptr), m_liveBuffers); }

    // A built-in called as compiled code calls it; the arguments are released.
    static RValue Call(const char* name, std::vector<RValue> arguments)
    {
        int32_t id = -1;
        if (!Function_Lookup(name, &id)) {
            Zip_RegisterFunctions();
            Function_Lookup(name, &id);
        }
        RValue result{};
        result.kind = VALUE_UNDEFINED;
        {
            BuiltinNameScope scope(name);
            Function_Entry(id)->function(result, nullptr, nullptr, int32_t(arguments.size()), arguments.data());
        }
        for (RValue& value : arguments) RValue_ReleaseIfRef(&value);
        return result;
    }
    static RValue Text(const char* text)
    {
        RValue value{};
        RValue_InitString(&value, text);
        return value;
    }
    static RValue Number(double number)
    {
        RValue value{};
        RValue_InitReal(&value, number);
        return value;
    }
    static RValue Zip(VQZipFile* zip) { return StructValue(zip); }
    static VQZipFile* Create(std::vector<RValue> arguments = {})
    {
        RValue made = Call("zip_create", std::move(arguments));
        return static_cast<VQZipFile*>(made.obj);
    }
    static double AddFile(VQZipFile* zip, const char* name, const char* source)
    {
        RValue result = Call("zip_add_file", {Zip(zip), Text(name), Text(source)});
        return RValue_ToReal(&result);
    }
    static double Save(VQZipFile* zip, const char* path)
    {
        RValue result = Call("zip_save", {Zip(zip), Text(path)});
        return RValue_ToReal(&result);
    }
    static std::string TakeError()
    {
        std::string message = RuntimeError_LastMessage();
        RuntimeError_ClearLast();
        return message;
    }
    std::string TakeConsole()
    {
        std::string text = m_console.text();
        m_console.clear();
        return text;
    }

    FileTestSandbox box;
    JobManager* m_savedJobs = nullptr;
    int32_t m_liveBuffers = 0;
};

TEST_F(ZipTest, UnzipSkipsEntriesLeavingTheFolderAndWritesNoFoldersOrEmptyFiles)
{
    FileTestSandbox::Write(box.bundle + "mixed.zip", MakeArchive(kMixed));
    EXPECT_EQ(Zip_Unzip("mixed.zip", "out"), 8);
    EXPECT_EQ(FileTestSandbox::Read(box.save + "out/a.txt"), "alpha");
    EXPECT_EQ(FileTestSandbox::Read(box.save + "out/sub/b.txt"), "beta");
    EXPECT_EQ(FileTestSandbox::Read(box.save + "out/long.txt"), kLong);
    EXPECT_FALSE(FileTestSandbox::Exists(box.save + "x"));
    EXPECT_FALSE(FileTestSandbox::Exists(box.save + "out/empty.txt"));
    EXPECT_FALSE(FileTestSandbox::Exists(box.save + "out/dir"));
    const std::string console = TakeConsole();
    for (const char* name : {"out/../x\n", "out/..\n", "out/a/../..\n"})
        EXPECT_NE(console.find("UNZIP: Suspicious zip entry file will be ignored: " + box.save + name),
                  std::string::npos)
            << name;

    EXPECT_EQ(Zip_Unzip("missing.zip", "out"), 0);
    EXPECT_NE(TakeConsole().find("Unable to open " + box.save + "missing.zip for decompression\n"), std::string::npos);
}

TEST_F(ZipTest, UnzipAsyncWritesWhatUnzipWrites)
{
    FileTestSandbox::Write(box.save + "mixed.zip", MakeArchive(kMixed));
    Zip_Unzip("mixed.zip", "sync");
    const int32_t id = Zip_UnzipAsync("mixed.zip", "async");
    ASSERT_GE(id, 0);
    ExpectOneEvent(Frames(1), id, "0");
    for (const char* name : {"a.txt", "sub/b.txt", "long.txt"})
        EXPECT_EQ(FileTestSandbox::Read(box.save + "async/" + name), FileTestSandbox::Read(box.save + "sync/" + name))
            << name;
    EXPECT_FALSE(FileTestSandbox::Exists(box.save + "async/empty.txt"));
    EXPECT_FALSE(FileTestSandbox::Exists(box.save + "x"));
    ExpectBuffersGivenBack();
}

TEST_F(ZipTest, UnzipAsyncEndsInOneEventWhateverHappens)
{
    // Nothing to write: still one event, a success.
    FileTestSandbox::Write(box.save + "nothing.zip", MakeArchive({{"../escape", "x"}, {"dir/", ""}, {"e", ""}}));
    const int32_t nothing = Zip_UnzipAsync("nothing.zip", "out");
    ExpectOneEvent(Frames(1), nothing, "0");

    const int32_t missing = Zip_UnzipAsync("missing.zip", "out");
    ExpectOneEvent(Frames(1), missing, "-1");
    EXPECT_NE(TakeConsole().find("Couldn't load zip file: " + box.save + "missing.zip\n"), std::string::npos);

    FileTestSandbox::Write(box.save + "junk.zip", "this is no archive");
    const int32_t junk = Zip_UnzipAsync("junk.zip", "out");
    ExpectOneEvent(Frames(1), junk, "-1");
    EXPECT_NE(TakeConsole().find("Unable to open " + box.save + "junk.zip for decompression\n"), std::string::npos);

    Buffer_AsyncGroupBegin("group");
    EXPECT_EQ(Zip_UnzipAsync("nothing.zip", "out"), -1);
    EXPECT_EQ(TakeError(),
              "zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    Buffer_AsyncReset();
    EXPECT_TRUE(Frames(0).empty());
    ExpectBuffersGivenBack();
}

// Truncated directory, lying sizes, bad deflate data: no crash, nothing read
// past an entry, one failure event, every buffer back.
TEST_F(ZipTest, CorruptedArchivesFailCleanly)
{
    const std::string good = MakeArchive({{"data.txt", std::string(2000, 'q') + "end"}, {"ok.txt", "fine"}});
    const size_t central = good.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated directory", good.substr(0, good.size() - 12)});
    std::string larger = good;
    larger[central + 24] = char(0xFF);  // uncompressed size, low byte
    larger[central + 25] = char(0x7F);
    cases.push_back({"size larger than the data", larger});
    std::string huge = good;
    for (int i = 24; i < 28; ++i) huge[central + size_t(i)] = char(0xFF);
    cases.push_back({"size beyond a buffer", huge});
    std::string smaller = good;
    smaller[central + 24] = 10;
    smaller[central + 25] = 0;
    cases.push_back({"size smaller than the data", smaller});
    std::string deflate = good;
    const size_t data = 30 + uint8_t(good[26]) + 256u * uint8_t(good[27]) + uint8_t(good[28]) + 256u * uint8_t(good[29]);
    for (size_t i = data + 2; i < data + 10; ++i) deflate[i] = char(0xA5);
    cases.push_back({"bad deflate data", deflate});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileTestSandbox::Write(box.save + "bad.zip", c.bytes);
        Zip_Unzip("bad.zip", "sync");
        EXPECT_GE(Zip_ReadArchiveInMemory(reinterpret_cast<const uint8_t*>(c.bytes.data()), int64_t(c.bytes.size())),
                  -1);
        const int32_t id = Zip_UnzipAsync("bad.zip", "async");
        const std::vector<SeenAsyncEvent> events = Frames(1);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].Get("id"), std::to_string(id));
        // A smaller size only shortens the entry: the archive itself is sound.
        if (std::string(c.what) != "size smaller than the data") EXPECT_EQ(events[0].Get("status"), "-1");
        ExpectBuffersGivenBack();
    }
}

TEST_F(ZipTest, SavedArchiveUnzipsBackToItsFiles)
{
    FileTestSandbox::Write(box.save + "one.txt", "first file");
    FileTestSandbox::Write(box.bundle + "two.bin", std::string("\0\1\2three", 8));
    FileTestSandbox::Write(box.save + "sub/three.txt", kLong);
    VQZipFile* zip = Create({Number(6)});
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->level, 6);
    EXPECT_EQ(AddFile(zip, "one.txt", "one.txt"), 0.0);
    EXPECT_EQ(AddFile(zip, "nested/two.bin", "two.bin"), 0.0);
    EXPECT_EQ(AddFile(zip, "three.txt", "sub/three.txt"), 0.0);

    const double id = Save(zip, "made/out.zip");
    ASSERT_GE(id, 0.0);
    EXPECT_TRUE(zip->IsSaving());
    // While it saves, nothing may change it.
    EXPECT_EQ(Save(zip, "again.zip"), -1.0);
    EXPECT_EQ(TakeError(),
              "zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
    EXPECT_EQ(AddFile(zip, "late.txt", "one.txt"), -1.0);
    EXPECT_EQ(TakeError(), "zip_add_file() - can't add new file as specified zip file is currently being saved");

    ExpectOneEvent(Frames(1), int32_t(id), "0");
    EXPECT_FALSE(zip->IsSaving());
    EXPECT_EQ(ReadArchive(box.save + "made/out.zip"),
              (std::map<std::string, std::string>{{"one.txt", "first file"},
                                                  {"nested/two.bin", std::string("\0\1\2three", 8)},
                                                  {"three.txt", kLong}}));
    EXPECT_EQ(Zip_Unzip("made/out.zip", "back"), 3);
    EXPECT_EQ(FileTestSandbox::Read(box.save + "back/nested/two.bin"), std::string("\0\1\2three", 8));
    EXPECT_EQ(FileTestSandbox::Read(box.save + "back/three.txt"), kLong);
    ExpectBuffersGivenBack();

    // A second save of the same zip, with one more entry.
    EXPECT_EQ(AddFile(zip, "four.txt", "one.txt"), 0.0);
    const double second = Save(zip, "made/second.zip");
    ExpectOneEvent(Frames(1), int32_t(second), "0");
    EXPECT_EQ(ReadArchive(box.save + "made/second.zip").size(), 4u);
    ExpectBuffersGivenBack();
}

TEST_F(ZipTest, MissingSourceFailsTheSaveUntilItExists)
{
    VQZipFile* zip = Create();
    AddFile(zip, "a.txt", "later.txt");
    const double id = Save(zip, "out.zip");
    ExpectOneEvent(Frames(1), int32_t(id), "-1");
    EXPECT_FALSE(FileTestSandbox::Exists(box.save + "out.zip"));
    EXPECT_NE(TakeConsole().find("Couldn't load file: later.txt to add to zip: out.zip\n"), std::string::npos);
    ExpectBuffersGivenBack();

    FileTestSandbox::Write(box.save + "later.txt", "here now");
    const double again = Save(zip, "out.zip");
    ExpectOneEvent(Frames(1), int32_t(again), "0");
    EXPECT_EQ(ReadArchive(box.save + "out.zip"), (std::map<std::string, std::string>{{"a.txt", "here now"}}));
    ExpectBuffersGivenBack();
}

TEST_F(ZipTest, BuiltinArgumentsAndLevels)
{
    for (double level : {12.0, -1.0}) {
        VQZipFile* zip = Create({Number(level)});
        EXPECT_EQ(zip->level, 0);
        EXPECT_NE(TakeConsole().find("zip_create() - compression level must be between 0 and 9 but specified value "
                                     "was " +
                                     std::to_string(int(level)) + " - reverting to default\n"),
                  std::string::npos);
    }
    VQZipFile* zip = Create();
    EXPECT_EQ(zip->m_kind, OBJECT_KIND_ZIP_FILE);
    EXPECT_EQ(Save(zip, "empty.zip"), -1.0);  // no entries: nothing starts
    EXPECT_FALSE(zip->IsSaving());

    struct Case {
        const char* name;
        std::vector<RValue> arguments;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"zip_add_file", {Zip(zip), Text("a")}, "zip_add_file() - wrong number of arguments passed to function"});
    cases.push_back({"zip_add_file", {Number(1), Text("a"), Text("b")},
                     "zip_add_file() - first argument should be zip file object"});
    cases.push_back({"zip_add_file", {Zip(zip), Number(1), Text("b")},
                     "zip_add_file() - second argument should be path to destination location in zip file"});
    cases.push_back({"zip_add_file", {Zip(zip), Text("a"), Number(2)},
                     "zip_add_file() - third argument should be path to source file"});
    cases.push_back({"zip_save", {Zip(zip)}, "zip_save() - wrong number of arguments passed to function"});
    cases.push_back({"zip_save", {Number(3), Text("o.zip")}, "zip_save() - first argument should be zip file object"});
    cases.push_back({"zip_save", {Zip(zip), Number(3)}, "zip_save() - second argument should be output path"});
    for (Case& c : cases) {
        SCOPED_TRACE(c.message);
        RValue result = Call(c.name, std::move(c.arguments));
        EXPECT_EQ(RValue_ToReal(&result), -1.0);
        EXPECT_EQ(TakeError(), c.message);
    }
    EXPECT_EQ(zip->entryCount, 0);

    AddFile(zip, "a", "b");
    Buffer_AsyncGroupBegin("group");
    EXPECT_EQ(Save(zip, "o.zip"), -1.0);
    EXPECT_EQ(TakeError(),
              "zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    Buffer_AsyncReset();
    EXPECT_TRUE(Frames(0).empty());
    ExpectBuffersGivenBack();
}

}  // namespace
