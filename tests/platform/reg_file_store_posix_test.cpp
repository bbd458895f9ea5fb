// The settings file on Linux: its text, what it keeps of a Windows export, the files it leaves,
// and what it does with a file it cannot use. Real files in a temporary XDG_CONFIG_HOME.
#include <grp.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/settings/reg_file_store.h"
#include "support/settings_store_semantics.h"
#include "support/temp_config_home.h"

namespace kelvari {
namespace {

namespace fs = std::filesystem;

const std::string kHeader = "[HKEY_CURRENT_USER\\SOFTWARE\\Ostrami\\Kelvari 1.0]";

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> folderEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// UTF-16LE with its byte order mark, as regedit exports, from ASCII-or-UTF-8 text given as
// code points.
std::string utf16le(const std::u32string& text) {
    std::string out = "\xFF\xFE";
    auto unit = [&](uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (char32_t c : text) {
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

struct RegFileStoreTest : ::testing::Test {
    TempConfigHome home;
    std::unique_ptr<SettingsStore> store = makePlatformSettingsStore();
};

TEST_F(RegFileStoreTest, WritesPlainRegedit4WhereXdgSays) {
    EXPECT_EQ(store->location(), home.file());
    {
        auto key = store->openKey();
        key->WriteInteger("FMSystem", 0x5a);
        key->WriteString("N1Name", "say \"hi\" \\ ok\r\n");
        key->WriteInteger("LastFrequency", -1);
        key->WriteString("", "default");
        key->commit();
    }
    EXPECT_EQ(readBytes(home.file()), "REGEDIT4\n\n" + kHeader +
                                          "\n"
                                          "\"FMSystem\"=dword:0000005a\n"
                                          "\"N1Name\"=\"say \\\"hi\\\" \\\\ ok\\r\\n\"\n"
                                          "\"LastFrequency\"=dword:ffffffff\n"
                                          "@=\"default\"\n"
                                          "\n");
    EXPECT_EQ(store->problem(), std::nullopt);
}

TEST(RegFileStorePath, FollowsXdgConfigHomeThenHome) {
    struct Case {
        const char* xdg;  // nullptr: unset
        std::string expected;
    };
    const Case cases[] = {
        {"/x/conf", "/x/conf/kelvari/kelvari.reg"},
        {nullptr, "/home/u/.config/kelvari/kelvari.reg"},
        {"", "/home/u/.config/kelvari/kelvari.reg"},
        {"relative/conf", "/home/u/.config/kelvari/kelvari.reg"},
    };
    TempConfigHome restoresXdg;
    std::string oldHome = ::getenv("HOME") ? ::getenv("HOME") : "";
    ::setenv("HOME", "/home/u", 1);
    for (const auto& c : cases) {
        if (c.xdg) {
            ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        EXPECT_EQ(RegFileStore::defaultPath(), c.expected) << (c.xdg ? c.xdg : "unset");
    }
    ::setenv("HOME", oldHome.c_str(), 1);
}

// What the program does not write (other keys, other types, comments) goes back as read.
TEST_F(RegFileStoreTest, KeepsWhatItDoesNotWriteAsRead) {
    const std::string before =
        "REGEDIT4\n"
        "\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n"
        "\"Keep\"=\"other key\"\n"
        "\n" +
        kHeader +
        "\n"
        "; a comment\n"
        "\"FMSystem\"=dword:0000000A\n"
        "\"Blob\"=hex:01,02,ff\n"
        "\"Path\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,5c,00,61,00,62,00,63,00,\\\n"
        "  64,00,00,00\n"
        "\"Multi\"=hex(7):61,00,00,00,00,00\n"
        "\"N1Name\"=\"Old\"\n"
        "\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Ostrami\\Kelvari 1.0\\Sub]\n"
        "\"Deep\"=dword:00000001\n"
        "\n";
    writeBytes(home.file(), before);
    {
        auto key = store->openKey();
        EXPECT_EQ(key->ReadInteger("FMSystem"), 10);
        for (const char* name : {"Blob", "Path", "Multi"}) {
            EXPECT_TRUE(key->ValueExists(name));
            EXPECT_EQ(settingsErrorOf([&] { key->ReadInteger(name); }),
                      std::string("Invalid data type for '") + name + "'");
            EXPECT_EQ(settingsErrorOf([&] { key->ReadString(name); }),
                      std::string("Invalid data type for '") + name + "'");
        }
        // The values of other keys are not ours.
        EXPECT_FALSE(key->ValueExists("Keep"));
        EXPECT_FALSE(key->ValueExists("Deep"));
        key->WriteString("N1Name", "New");
        key->WriteInteger("N1Freq", 101700000);
        key->commit();
    }
    std::string after = before;
    after.replace(after.find("\"N1Name\"=\"Old\"\n"), 15,
                  "\"N1Name\"=\"New\"\n\"N1Freq\"=dword:060fd1a0\n");
    EXPECT_EQ(readBytes(home.file()), after);
}

// A group that sets the values they already have leaves the file as it is: not replaced.
TEST_F(RegFileStoreTest, TheSameValuesAgainLeaveTheFileAlone) {
    {
        auto key = store->openKey();
        key->WriteInteger("CurrentStation", 3);
        key->WriteString("N1Name", "One");
        key->commit();
    }
    struct stat before {};
    ASSERT_EQ(::stat(home.file().c_str(), &before), 0);
    {
        auto key = store->openKey();
        key->WriteInteger("currentstation", 3);
        key->WriteString("N1Name", "One");
        key->commit();
    }
    struct stat after {};
    ASSERT_EQ(::stat(home.file().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    {
        auto key = store->openKey();
        key->WriteInteger("CurrentStation", 4);
        key->commit();
    }
    ASSERT_EQ(::stat(home.file().c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(store->openKey()->ReadInteger("CurrentStation"), 4);
}

// Files exported by regedit on Windows are read as they are and written back as REGEDIT4.
TEST_F(RegFileStoreTest, ReadsWindowsExports) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string name;  // N1Name as read
    };
    const Case cases[] = {
        {"REGEDIT4, ANSI bytes, CRLF, key in another case",
         "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Ostrami\\Kelvari 1.0]\r\n"
         "\"FMSystem\"=dword:00000002\r\n\"N1Name\"=\"Caf\xE9 \\\"FM\\\"\"\r\n"
         "\"Blob\"=hex:00\r\n\r\n",
         "Caf\xE9 \"FM\""},
        {"version 5.00, UTF-16LE",
         utf16le(U"Windows Registry Editor Version 5.00\r\n\r\n"
                 U"[HKEY_CURRENT_USER\\Software\\Ostrami\\Kelvari 1.0]\r\n"
                 U"\"FMSystem\"=dword:00000002\r\n\"N1Name\"=\"Radio Zürich 📻\"\r\n"
                 U"\"Blob\"=hex(2):41,00,00,00\r\n\r\n"),
         "Radio Z\xC3\xBCrich \xF0\x9F\x93\xBB"},
        // Two line-ending conversions give CR CR LF; an editor may leave blanks.
        {"REGEDIT4, CR CR LF and trailing blanks",
         "REGEDIT4 \r\n\r\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Ostrami\\Kelvari 1.0]\r\r\n"
         "\"FMSystem\"=dword:00000002 \r\r\n\"N1Name\"=\"Jazz \" \t\r\n"
         "\"Blob\"=hex:00\r \r\n\r\r\n",
         "Jazz "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(home.file(), c.bytes);
        {
            auto key = store->openKey();
            EXPECT_EQ(store->problem(), std::nullopt);
            EXPECT_EQ(key->ReadInteger("FMSystem"), 2);
            EXPECT_EQ(key->ReadString("N1Name"), c.name);
            EXPECT_EQ(settingsErrorOf([&] { key->ReadInteger("Blob"); }),
                      "Invalid data type for 'Blob'");
            key->WriteInteger("LastStantion", 3);
            key->commit();
        }
        const std::string written = readBytes(home.file());
        EXPECT_EQ(written.rfind("REGEDIT4\n\n", 0), 0u);
        EXPECT_EQ(written.find('\0'), std::string::npos);
        // The values went back into the key they came from, not into a second one.
        EXPECT_EQ(written.find("\n[HKEY"), written.rfind("\n[HKEY")) << written;
        auto key = makePlatformSettingsStore()->openKey();
        EXPECT_EQ(key->ReadInteger("FMSystem"), 2);
        EXPECT_EQ(key->ReadString("N1Name"), c.name);
        EXPECT_EQ(key->ReadInteger("LastStantion"), 3);
        EXPECT_TRUE(key->ValueExists("Blob"));
    }
}

// A file that is there but cannot be used is reported with its path and line and never
// replaced: reads see no values, every write fails.
TEST_F(RegFileStoreTest, UnusableFileIsReportedAndNeverOverwritten) {
    const std::string good = "REGEDIT4\n\n" + kHeader + "\n\"FMSystem\"=dword:00000001\n";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string reason;  // what follows the path
    };
    const std::string target = home.root + "/elsewhere.reg";
    const Case cases[] = {
        {"a line that is no value", [&] { writeBytes(home.file(), good + "FMRadioPort=5\n"); },
         " line 5: expected a value"},
        {"a string without its end",
         [&] { writeBytes(home.file(), good + "\"N1Name\"=\"Radio\n\n"); },
         " line 5: a string without its closing quote"},
        {"not a registry file", [&] { writeBytes(home.file(), "FMSystem=1\n" + good); },
         " line 1: not a registry file"},
        {"broken UTF-16",
         [&] {
             writeBytes(home.file(), utf16le(U"REGEDIT4\r\n\r\n") + std::string("\x00\xD8zz", 4));
         },
         " line 3: a broken UTF-16 surrogate pair"},
        {"a folder in the file's place", [&] { fs::create_directories(home.file()); },
         ": not a regular file"},
        {"a file too large to be settings",
         [&] {
             writeBytes(home.file(), good);
             fs::resize_file(home.file(), (16u << 20) + 1);  // sparse: nothing is written
         },
         ": too large for a settings file"},
        {"a symbolic link",
         [&] {
             writeBytes(target, good);
             fs::create_directories(home.folder());
             fs::create_symlink(target, home.file());
         },
         ": is a symbolic link, which is not followed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home.folder());
        c.make();
        const std::string bytes = fs::is_regular_file(home.file()) ? readBytes(home.file()) : "";
        {
            auto key = store->openKey();
            ASSERT_TRUE(store->problem().has_value());
            EXPECT_EQ(store->problem()->find(home.file() + c.reason), 0u) << *store->problem();
            EXPECT_FALSE(key->ValueExists("FMSystem"));
            const std::string refused =
                ": the settings file could not be read and is left as it is: " + *store->problem();
            EXPECT_EQ(settingsErrorOf([&] { key->WriteInteger("FMSystem", 2); }),
                      "Failed to set data for 'FMSystem'" + refused);
            EXPECT_EQ(settingsErrorOf([&] { key->WriteString("N1Name", "x"); }),
                      "Failed to set data for 'N1Name'" + refused);
            // Not "a missing value": the file may well hold it, and it stays there.
            EXPECT_EQ(settingsErrorOf([&] { key->DeleteValue("FMSystem"); }),
                      "Failed to set data for 'FMSystem'" + refused);
            key->commit();
        }
        if (fs::is_symlink(home.file())) {
            EXPECT_EQ(readBytes(target), good);
        } else if (fs::is_regular_file(home.file())) {
            EXPECT_EQ(readBytes(home.file()), bytes);
        } else {
            EXPECT_TRUE(fs::is_directory(home.file()));
        }
        fs::remove(target);
    }
    // Once the file is mended the next group uses it and the report is gone.
    fs::remove_all(home.folder());
    writeBytes(home.file(), good);
    EXPECT_EQ(store->openKey()->ReadInteger("FMSystem"), 1);
    EXPECT_EQ(store->problem(), std::nullopt);
}

// Runs f in a child process once prepare (which gives up rights or becomes another user) has
// returned "". The text f returns, or why it could not run.
std::string inChildProcess(const std::function<std::string()>& prepare,
                           const std::function<std::string()>& f) {
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::close(out[0]);
        std::string text = prepare();
        if (text.empty()) {
            try {
                text = f();
            } catch (const std::exception& e) {
                text = std::string("exception: ") + e.what();
            }
        }
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(out[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0) text.append(buf, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += " (the child failed)";
    return text;
}

// Gives up the rights to pass over file permissions (root's CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH and CAP_FOWNER; others have none to give), so a file of mode 0 cannot be
// opened, whoever runs the tests.
std::string dropFileAccessRights() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return "capget failed";
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
        data[cap / 32].permitted &= ~(1u << (cap % 32));
    }
    if (::syscall(SYS_capset, &header, data) != 0) return "capset failed";
    return "";
}

std::string becomeUser(uid_t uid) {
    if (uid == ::geteuid()) return "";
    if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
        ::setresuid(uid, uid, uid) != 0)
        return "cannot become uid " + std::to_string(uid);
    return "";
}

// A file the program may not read is reported and never taken for "no file yet": reads see
// no values and every write and delete fails, so nothing replaces it.
TEST_F(RegFileStoreTest, UnreadableFileIsNeverOverwritten) {
    const std::string good = "REGEDIT4\n\n" + kHeader + "\n\"FMSystem\"=dword:00000001\n";
    writeBytes(home.file(), good);
    ASSERT_EQ(::chmod(home.file().c_str(), 0), 0);
    const std::string seen = inChildProcess(dropFileAccessRights, [&] {
        auto key = store->openKey();
        std::string text = store->problem().value_or("no problem") + "\n";
        text += key->ValueExists("FMSystem") ? "a value\n" : "no value\n";
        text += settingsErrorOf([&] { key->WriteInteger("FMSystem", 2); }) + "\n";
        text += settingsErrorOf([&] { key->DeleteValue("N1Name"); }) + "\n";
        key->commit();
        return text;
    });
    const std::string refused =
        ": the settings file could not be read and is left as it is: " + home.file() +
        ": cannot read: Permission denied";
    EXPECT_EQ(seen, home.file() + ": cannot read: Permission denied\nno value\n" +
                        "Failed to set data for 'FMSystem'" + refused + "\n" +
                        "Failed to set data for 'N1Name'" + refused + "\n");
    ASSERT_EQ(::chmod(home.file().c_str(), 0600), 0);
    EXPECT_EQ(readBytes(home.file()), good);
}

// Without the lock another program may be in the middle of its group: the values are read,
// but deletes and writes fail and the file is not replaced.
TEST_F(RegFileStoreTest, WithoutTheLockNothingIsWritten) {
    const std::string good =
        "REGEDIT4\n\n" + kHeader + "\n\"FMSystem\"=dword:00000001\n\"N20Name\"=\"Twenty\"\n";
    writeBytes(home.file(), good);
    fs::create_directories(home.file() + ".lock");  // cannot be opened as the lock
    const std::string noLock =
        ": " + home.file() + ".lock: cannot open the lock file: Is a directory";
    {
        auto key = store->openKey();
        EXPECT_EQ(store->problem(), std::nullopt);
        EXPECT_EQ(key->ReadString("N20Name"), "Twenty");
        EXPECT_EQ(settingsErrorOf([&] { key->DeleteValue("N20Name"); }),
                  "Failed to set data for 'N20Name'" + noLock);
        EXPECT_EQ(settingsErrorOf([&] { key->DeleteValue("N20Freq"); }),
                  "Failed to set data for 'N20Freq'" + noLock);
        EXPECT_EQ(settingsErrorOf([&] { key->WriteInteger("FMSystem", 2); }),
                  "Failed to set data for 'FMSystem'" + noLock);
        key->commit();
    }
    EXPECT_EQ(readBytes(home.file()), good);
}

TEST_F(RegFileStoreTest, AFolderThatCannotBeMadeFailsTheWrites) {
    writeBytes(home.root + "/file", "not a folder");
    ::setenv("XDG_CONFIG_HOME", (home.root + "/file").c_str(), 1);
    auto key = makePlatformSettingsStore()->openKey();
    EXPECT_FALSE(key->ValueExists("FMSystem"));
    EXPECT_EQ(settingsErrorOf([&] { key->WriteInteger("FMSystem", 0); }),
              "Failed to set data for 'FMSystem': " + home.root + "/file: not a folder");
}

// A commit that cannot be written (here: the file size limit, as a full disk would) names the
// last value written and leaves the old file and no temporary file behind.
TEST_F(RegFileStoreTest, AFailedCommitKeepsTheOldFile) {
    {
        auto key = store->openKey();
        key->WriteInteger("FMSystem", 1);
        key->commit();
    }
    const std::string old = readBytes(home.file());
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = old.size() + 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    {
        auto key = store->openKey();
        key->WriteString("N1Name", std::string(1000, 'x'));
        key->WriteInteger("N1Freq", 101700000);
        error = settingsErrorOf([&] { key->commit(); });
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(error, "Failed to set data for 'N1Freq': " + home.file() +
                         ": cannot write the new file: File too large");
    EXPECT_EQ(readBytes(home.file()), old);
    EXPECT_EQ(folderEntries(home.folder()),
              (std::vector<std::string>{"kelvari.reg", "kelvari.reg.lock"}));
}

// The old file is replaced, never rewritten in place: a reader that has it open still reads it
// whole, and the path gives the new one.
TEST_F(RegFileStoreTest, CommitReplacesTheFileWhole) {
    {
        auto key = store->openKey();
        key->WriteString("N1Name", "Old");
        key->commit();
    }
    const std::string old = readBytes(home.file());
    std::ifstream reader(home.file(), std::ios::binary);
    struct stat before {};
    ::stat(home.file().c_str(), &before);
    {
        auto key = store->openKey();
        key->WriteString("N1Name", "New");
        key->commit();
    }
    struct stat after {};
    ::stat(home.file().c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino);
    std::ostringstream held;
    held << reader.rdbuf();
    EXPECT_EQ(held.str(), old);
    EXPECT_NE(readBytes(home.file()).find("\"N1Name\"=\"New\""), std::string::npos);
    EXPECT_EQ(folderEntries(home.folder()),
              (std::vector<std::string>{"kelvari.reg", "kelvari.reg.lock"}));
}

// The order of the replacement's calls, as a power loss would judge it: the new data synced
// before the rename gives it the file's name, the folder synced after the rename.
TEST_F(RegFileStoreTest, TheNewFileIsSyncedBeforeItTakesTheName) {
    struct Recorder : FileReplacementCalls {
        std::vector<std::string> calls;
        std::string temporary;
        int file = -1;
        int folder = -1;
        std::string of(int fd) const {
            return fd == file ? "file" : fd == folder ? "folder" : std::to_string(fd);
        }
        int createTemporary(std::string& pathTemplate) override {
            file = FileReplacementCalls::createTemporary(pathTemplate);
            temporary = pathTemplate;
            calls.push_back("create");
            return file;
        }
        ssize_t write(int fd, const void* data, size_t size) override {
            // However many writes it takes, they count as one step.
            if (calls.back() != "write " + of(fd)) calls.push_back("write " + of(fd));
            return FileReplacementCalls::write(fd, data, size);
        }
        int fsync(int fd) override {
            calls.push_back("fsync " + of(fd));
            return FileReplacementCalls::fsync(fd);
        }
        int close(int fd) override {
            calls.push_back("close " + of(fd));
            if (fd == file) file = -1;  // the number may come again for the folder
            return FileReplacementCalls::close(fd);
        }
        int rename(const std::string& from, const std::string& to) override {
            calls.push_back(std::string("rename ") + (from == temporary ? "temporary" : from) +
                            " to " + (to == home.file() ? "file" : to));
            return FileReplacementCalls::rename(from, to);
        }
        int openFolder(const std::string& path) override {
            folder = FileReplacementCalls::openFolder(path);
            calls.push_back(path == home.folder() ? "open folder" : "open " + path);
            return folder;
        }
        explicit Recorder(const TempConfigHome& h) : home(h) {}
        const TempConfigHome& home;
    };
    auto recorder = std::make_shared<Recorder>(home);
    RegFileStore recorded(home.file(), recorder);
    const std::vector<std::string> commit = {
        "create",      "write file",  "fsync file", "close file", "rename temporary to file",
        "open folder", "fsync folder"};
    for (const char* what : {"a first file", "a replaced file"}) {
        SCOPED_TRACE(what);
        recorder->calls.clear();
        auto key = recorded.openKey();
        key->WriteString("N1Name", std::string(200000, 'x') + what);
        key->commit();
        EXPECT_EQ(recorder->calls, commit);
        EXPECT_EQ(key->ReadString("N1Name"), std::string(200000, 'x') + what);
    }
    EXPECT_EQ(store->openKey()->ReadString("N1Name"), std::string(200000, 'x') + "a replaced file");
}

// A commit killed before its rename leaves its temporary file; the next group that takes the
// lock removes such leftovers, and nothing else.
TEST_F(RegFileStoreTest, LeftoverTemporaryFilesGoWhenTheLockIsNextTaken) {
    {
        auto key = store->openKey();
        key->WriteInteger("FMSystem", 1);
        key->commit();
    }
    // A program killed in the middle of its commit.
    struct KilledBeforeTheSync : FileReplacementCalls {
        int fsync(int) override { return ::raise(SIGKILL); }
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RegFileStore killed(home.file(), std::make_shared<KilledBeforeTheSync>());
        auto key = killed.openKey();
        key->WriteInteger("FMSystem", 2);
        key->commit();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(folderEntries(home.folder()).size(), 3u);  // the file, its lock and the leftover

    const std::vector<std::string> leftovers = {"kelvari.reg.new-AbC123", "kelvari.reg.new-zzzzzz",
                                                "kelvari.reg.new-000000"};
    // Near misses, a user's own copies (of the old temporary names' shape too), other files.
    std::vector<std::string> kept = {"kelvari.reg",
                                     "kelvari.reg.lock",
                                     "kelvari.reg.new-abc12",
                                     "kelvari.reg.new-abc1234",
                                     "kelvari.reg.new-ab.123",
                                     "kelvari.reg.backup",
                                     "kelvari.reg.AbC123",
                                     "other.reg.new-AbC123",
                                     "kelvari.reg.new-Dir123",
                                     "kelvari.reg.new-Lnk123"};
    for (const auto& name : leftovers) writeBytes(home.folder() + "/" + name, "REGEDIT4\n");
    for (size_t i = 2; i < 8; ++i) writeBytes(home.folder() + "/" + kept[i], "not ours\n");
    fs::create_directory(home.folder() + "/kelvari.reg.new-Dir123");
    writeBytes(home.root + "/target", "a link's target\n");
    fs::create_symlink(home.root + "/target", home.folder() + "/kelvari.reg.new-Lnk123");
    if (::geteuid() == 0) {
        // Neither ours nor the folder owner's.
        kept.push_back("kelvari.reg.new-Oth123");
        writeBytes(home.folder() + "/kelvari.reg.new-Oth123", "another user's\n");
        ASSERT_EQ(::chown((home.folder() + "/kelvari.reg.new-Oth123").c_str(), 54321, 54321), 0);
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(store->openKey()->ReadInteger("FMSystem"), 1);
    EXPECT_EQ(folderEntries(home.folder()), kept);
    EXPECT_EQ(readBytes(home.root + "/target"), "a link's target\n");
}

// Another program's key of a few megabytes, to put around ours.
std::string largeOtherKey(int values) {
    std::string text = "[HKEY_CURRENT_USER\\SOFTWARE\\Other Program\\Library]\n";
    for (int i = 0; i < values; ++i)
        text += "\"Item" + std::to_string(i) + "\"=\"a value of another program, " +
                std::to_string(i) + "\"\n";
    return text + "\n";
}

// Waits out the tick of the file's times, so a group's reading is remembered.
void letTheFileTimesSettle() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

// Writing later: commit() returns while the file is written, groups meanwhile read what was
// committed, and the versions committed during one write are written as one. The file is the
// old one, whole, until the new one replaces it, and other keys stay their bytes.
TEST_F(RegFileStoreTest, LaterWritesReturnAtOnceAndPileUpIntoOne) {
    struct HeldSync : FileReplacementCalls {
        std::mutex mutex;
        std::condition_variable released;
        bool open = false;
        bool entered = false;
        std::atomic<int> renames{0};
        std::atomic<size_t> copied{0}, written{0};
        ssize_t write(int fd, const void* data, size_t size) override {
            written += size;
            return FileReplacementCalls::write(fd, data, size);
        }
        ssize_t copyRange(int from, off_t offset, int to, size_t size) override {
            const ssize_t n = FileReplacementCalls::copyRange(from, offset, to, size);
            if (n > 0) copied += size_t(n);
            return n;
        }
        int fsync(int fd) override {
            std::unique_lock<std::mutex> guard(mutex);
            entered = true;
            released.notify_all();
            released.wait(guard, [this] { return open; });
            return FileReplacementCalls::fsync(fd);
        }
        void waitUntilSyncing() {
            std::unique_lock<std::mutex> guard(mutex);
            released.wait(guard, [this] { return entered; });
        }
        int rename(const std::string& from, const std::string& to) override {
            ++renames;
            return FileReplacementCalls::rename(from, to);
        }
        void release() {
            std::lock_guard<std::mutex> guard(mutex);
            open = true;
            released.notify_all();
        }
    };
    const std::string other = largeOtherKey(20000);
    const std::string before =
        "REGEDIT4\n\n" + other + kHeader + "\n\"N1Name\"=\"Old\"\n\n" + other;
    writeBytes(home.file(), before);
    auto calls = std::make_shared<HeldSync>();
    std::vector<std::string> failures;
    {
        RegFileStore later(home.file(), calls);
        later.writeLater([&](const std::string& error) { failures.push_back(error); });
        for (const char* name : {"First", "Second", "Third"}) {
            auto key = later.openKey();
            key->WriteString("N1Name", name);
            key->commit();
            calls->waitUntilSyncing();
        }
        EXPECT_EQ(later.openKey()->ReadString("N1Name"), "Third");
        EXPECT_EQ(readBytes(home.file()), before);
        calls->release();
        later.flush();
        EXPECT_EQ(calls->renames, 2);  // "First", then the two that came meanwhile
        std::string after = before;
        after.replace(after.find("\"Old\""), 5, "\"Third\"");
        EXPECT_EQ(readBytes(home.file()), after);
        // Outside our key the kernel copied the bytes.
        EXPECT_GE(calls->copied, 2 * 2 * other.size() - 2 * 8192);
        EXPECT_LT(calls->written, 2 * 8192u);
        // Handed over and not yet written when the store goes: written before it does.
        auto key = later.openKey();
        key->WriteString("N1Name", "Last");
        key->commit();
    }
    EXPECT_EQ(makePlatformSettingsStore()->openKey()->ReadString("N1Name"), "Last");
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(folderEntries(home.folder()),
              (std::vector<std::string>{"kelvari.reg", "kelvari.reg.lock"}));
}

// A later write that fails is told with commit()'s text; the file stays as it was and the next
// group reads it so.
TEST_F(RegFileStoreTest, ALaterWriteThatFailsIsToldAndTheFileStays) {
    struct DiskFull : FileReplacementCalls {
        ssize_t write(int, const void*, size_t) override {
            errno = ENOSPC;
            return -1;
        }
    };
    {
        auto key = store->openKey();
        key->WriteString("N1Name", "Kept");
        key->commit();
    }
    const std::string old = readBytes(home.file());
    std::vector<std::string> failures;
    RegFileStore later(home.file(), std::make_shared<DiskFull>());
    later.writeLater([&](const std::string& error) { failures.push_back(error); });
    {
        auto key = later.openKey();
        key->WriteString("N1Name", "Lost");
        key->WriteInteger("N1Freq", 101700000);
        key->commit();
    }
    later.flush();
    EXPECT_EQ(failures, std::vector<std::string>{"Failed to set data for 'N1Freq': " + home.file() +
                                                 ": cannot write the new file: No space left on "
                                                 "device"});
    EXPECT_EQ(readBytes(home.file()), old);
    EXPECT_EQ(later.openKey()->ReadString("N1Name"), "Kept");
    EXPECT_EQ(folderEntries(home.folder()),
              (std::vector<std::string>{"kelvari.reg", "kelvari.reg.lock"}));
}

// A file remembered from an earlier group (read, or written by the store itself) is read again
// once anything changed it, also in place, to the same size, at once.
TEST_F(RegFileStoreTest, AFileChangedBehindItsBackIsReadAgain) {
    const std::string other = largeOtherKey(3000);
    const auto withName = [&](const std::string& name) {
        return "REGEDIT4\n\n" + other + kHeader + "\n\"N1Name\"=\"" + name + "\"\n\n";
    };
    struct Change {
        const char* what;
        std::function<void(const std::string& path, const std::string& text)> apply;
    };
    const Change changes[] = {
        {"rewritten in place",
         [](const std::string& path, const std::string& text) { writeBytes(path, text); }},
        {"replaced by another file",
         [](const std::string& path, const std::string& text) {
             writeBytes(path + ".other", text);
             fs::rename(path + ".other", path);
         }},
    };
    for (const bool writingLater : {false, true}) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(change.what) + (writingLater ? ", writing later" : ""));
            writeBytes(home.file(), withName("Aaaa"));
            letTheFileTimesSettle();
            RegFileStore read(home.file());
            if (writingLater) read.writeLater(nullptr);
            EXPECT_EQ(read.openKey()->ReadString("N1Name"), "Aaaa");
            change.apply(home.file(), withName("Bbbb"));
            EXPECT_EQ(read.openKey()->ReadString("N1Name"), "Bbbb");
            if (!writingLater) continue;
            // The file as the store wrote it, remembered once its times can tell a change.
            {
                auto key = read.openKey();
                key->WriteString("N1Name", "Cccc");
                key->commit();
            }
            read.flush();
            EXPECT_EQ(read.openKey()->ReadString("N1Name"), "Cccc");
            change.apply(home.file(), withName("Dddd"));
            EXPECT_EQ(read.openKey()->ReadString("N1Name"), "Dddd");
        }
    }
}

// A file cut short in place while a group is open (another program's editor): the commit fails
// with the reason and leaves that file as it is, whatever the group read was.
TEST_F(RegFileStoreTest, AFileCutShortDuringAGroupFailsItsCommit) {
    const std::string text =
        "REGEDIT4\n\n" + largeOtherKey(3000) + kHeader + "\n\"N1Name\"=\"A\"\n\n";
    writeBytes(home.file(), text);
    std::string error;
    {
        auto key = store->openKey();
        EXPECT_EQ(key->ReadString("N1Name"), "A");
        writeBytes(home.file(), "REGEDIT4\n");
        key->WriteString("N1Name", "B");
        error = settingsErrorOf([&] { key->commit(); });
    }
    EXPECT_EQ(error,
              "Failed to set data for 'N1Name': " + home.file() +
                  ": cannot write the new file: another program cut the file short meanwhile");
    EXPECT_EQ(readBytes(home.file()), "REGEDIT4\n");
    EXPECT_EQ(folderEntries(home.folder()),
              (std::vector<std::string>{"kelvari.reg", "kelvari.reg.lock"}));
}

// A program killed at any moment while it writes later, one change after the other, leaves a
// whole file: another key's bytes as they were and one of the values it wrote.
TEST_F(RegFileStoreTest, KilledWhileWritingLaterItLeavesAWholeFile) {
    const std::string other = largeOtherKey(20000);
    const std::string head = "REGEDIT4\n\n" + other + kHeader + "\n\"CurrentStation\"=dword:";
    for (const int killAfterMs : {5, 23, 61}) {
        SCOPED_TRACE(killAfterMs);
        writeBytes(home.file(), head + "00000000\n\n" + other);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RegFileStore later(home.file());
            later.writeLater(nullptr);
            for (int32_t station = 1;; ++station) {
                auto key = later.openKey();
                key->WriteInteger("CurrentStation", station);
                key->commit();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const std::string after = readBytes(home.file());
        ASSERT_EQ(after.size(), head.size() + 10 + other.size());
        EXPECT_TRUE(after.compare(0, head.size(), head) == 0);
        EXPECT_TRUE(after.compare(head.size() + 10, other.size(), other) == 0);
        EXPECT_EQ(store->openKey()->ValueExists("CurrentStation"), true);
    }
}

TEST_F(RegFileStoreTest, FolderAndFileArePrivateWhateverTheUmask) {
    for (mode_t mask : {0000, 0022, 0077, 0277}) {
        SCOPED_TRACE(mask);
        fs::remove_all(home.root + "/deeper");
        ::setenv("XDG_CONFIG_HOME", (home.root + "/deeper/config").c_str(), 1);
        const mode_t oldMask = ::umask(mask);
        {
            auto key = makePlatformSettingsStore()->openKey();
            key->WriteInteger("FMSystem", 0);
            key->commit();
        }
        ::umask(oldMask);
        struct stat st {};
        for (const char* dir : {"/deeper/config", "/deeper/config/kelvari"}) {
            ASSERT_EQ(::stat((home.root + dir).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u) << dir;
        }
        ASSERT_EQ(::stat((home.root + "/deeper/config/kelvari/kelvari.reg").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

// Root on a user's settings (sudo -E keeps XDG_CONFIG_HOME): what it creates there is the
// user's, or the user could never open, lock or read their own settings again. In root's own
// folder it stays root's.
TEST_F(RegFileStoreTest, RootLeavesAUsersSettingsTheirs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    constexpr uid_t kUser = 54321;
    constexpr gid_t kGroup = 54322;
    struct Case {
        const char* what;
        std::optional<uid_t> folderOwner;  // of XDG_CONFIG_HOME; none: root's
        uid_t expected;
    };
    for (const Case& c : {Case{"the user's folder", kUser, kUser}, Case{"root's", {}, 0}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home.root + "/config");
        const std::string config = home.root + "/config";
        fs::create_directory(config);
        if (c.folderOwner) {
            ASSERT_EQ(::chown(config.c_str(), *c.folderOwner, kGroup), 0);
        }
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        {
            auto key = makePlatformSettingsStore()->openKey();
            key->WriteInteger("FMSystem", 0);
            key->commit();
        }
        const std::pair<const char*, mode_t> entries[] = {{"/kelvari", 0700},
                                                          {"/kelvari/kelvari.reg", 0600},
                                                          {"/kelvari/kelvari.reg.lock", 0600}};
        for (const auto& [entry, mode] : entries) {
            struct stat st {};
            ASSERT_EQ(::lstat((config + entry).c_str(), &st), 0) << entry;
            EXPECT_EQ(st.st_uid, c.expected) << entry;
            EXPECT_EQ(st.st_mode & 07777, mode) << entry;
        }
    }
}

// A settings folder reached through a symbolic link is used only when the link and the folder
// it leads to are the running user's own, or the link is root's; otherwise nothing is read or
// written there. Root makes the links and folders of other users and runs each case as its user.
TEST_F(RegFileStoreTest, LinksToTheFolderAreFollowedOnlyWhenTheyAreTheUsersOwn) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make other users' links";
    constexpr uid_t kUser = 54321;
    constexpr uid_t kOther = 54323;
    struct Case {
        const char* what;
        uid_t runAs;
        const char* linkAt;  // below the case's folder; XDG_CONFIG_HOME is its config
        uid_t linkOwner;
        std::optional<uid_t> targetOwner;  // none: the link leads nowhere
        mode_t targetMode;
        const char* refusal;  // none: the settings are used
    };
    const Case cases[] = {
        {"root's own link", 0, "config", 0, 0, 0700, nullptr},
        {"a user's own link to their folder", kUser, "config", kUser, kUser, 0700, nullptr},
        // As /home may lead elsewhere: the system's layout, which no user can change.
        {"root's link to a user's folder, as the user", kUser, "config", 0, kUser, 0700, nullptr},
        {"the user's link to root's folder, as root", 0, "config", kUser, 0, 0700,
         "reached through a symbolic link of another user (uid 54321)"},
        {"the user's link in place of the settings folder, as root", 0, "config/kelvari", kUser, 0,
         0700, "reached through a symbolic link of another user (uid 54321)"},
        {"a user's link to a folder of root's that all may write", kUser, "config", kUser, 0, 0777,
         "a symbolic link to a folder of another user (uid 0)"},
        {"another user's link to the user's folder", kUser, "config", kOther, kUser, 0700,
         "reached through a symbolic link of another user (uid 54323)"},
        {"a user's own link that leads nowhere",
         kUser,
         "config",
         kUser,
         {},
         0700,
         "leads to no folder"},
    };
    ASSERT_EQ(::chmod(home.root.c_str(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = home.root + "/case";
        fs::remove_all(base);
        fs::create_directories(base + "/config");
        ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
        // A link below config sits in the link owner's folder, as in a user's own config.
        const uid_t configOwner = std::string(c.linkAt) == "config" ? c.runAs : c.linkOwner;
        ASSERT_EQ(::chown((base + "/config").c_str(), configOwner, configOwner), 0);
        const std::string target = base + "/target";
        if (c.targetOwner) {
            fs::create_directory(target);
            ASSERT_EQ(::chown(target.c_str(), *c.targetOwner, *c.targetOwner), 0);
            ASSERT_EQ(::chmod(target.c_str(), c.targetMode), 0);
        }
        const std::string link = base + "/" + c.linkAt;
        fs::remove(link);
        fs::create_symlink(target, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        ::setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
        const std::string seen =
            inChildProcess([&] { return becomeUser(c.runAs); },
                           [&] {
                               auto store = makePlatformSettingsStore();
                               auto key = store->openKey();
                               const std::string error =
                                   settingsErrorOf([&] { key->WriteInteger("FMSystem", 1); });
                               key->commit();
                               return store->problem().value_or("used") + "|" + error;
                           });
        const std::string settings =
            target + (std::string(c.linkAt) == "config" ? "/kelvari" : "") + "/kelvari.reg";
        if (!c.refusal) {
            EXPECT_EQ(seen, "used|no error");
            EXPECT_TRUE(fs::is_regular_file(settings));
            continue;
        }
        const std::string problem = seen.substr(0, seen.find('|'));
        EXPECT_EQ(problem.find(link + ": "), 0u) << seen;
        EXPECT_NE(problem.find(c.refusal), std::string::npos) << seen;
        EXPECT_EQ(seen.substr(seen.find('|') + 1), "Failed to set data for 'FMSystem': " + problem);
        if (c.targetOwner) {
            EXPECT_TRUE(fs::is_empty(target));
        }
        EXPECT_FALSE(fs::exists(link + ".lock"));
        EXPECT_FALSE(fs::exists(base + "/config/kelvari.reg.lock"));
    }
}

// A group holds the settings from openKey() until its key object is gone.
TEST_F(RegFileStoreTest, AGroupWaitsForTheOneBeforeIt) {
    auto first = store->openKey();
    first->WriteInteger("Count", 1);
    std::atomic<bool> opened{false};
    int32_t seen = 0;
    std::thread second([&] {
        auto key = makePlatformSettingsStore()->openKey();
        opened = true;
        seen = key->ValueExists("Count") ? key->ReadInteger("Count") : -1;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(opened);
    first->commit();
    EXPECT_FALSE(opened);
    first.reset();
    second.join();
    EXPECT_TRUE(opened);
    EXPECT_EQ(seen, 1);
}

// Two running programs, each counting in its own groups: no increment is lost.
TEST_F(RegFileStoreTest, ConcurrentProcessesLoseNothing) {
    constexpr int kGroups = 20;
    auto run = [](const char* who) {
        auto store = makePlatformSettingsStore();
        for (int i = 0; i < kGroups; ++i) {
            auto key = store->openKey();
            int32_t count = key->ValueExists("Count") ? key->ReadInteger("Count") : 0;
            key->WriteInteger("Count", count + 1);
            key->WriteInteger(std::string(who) + std::to_string(i), i);
            key->commit();
        }
    };
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            run("Child");
            ::_exit(0);
        } catch (...) {
            ::_exit(1);
        }
    }
    run("Parent");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    auto key = store->openKey();
    EXPECT_EQ(key->ReadInteger("Count"), 2 * kGroups);
    for (int i = 0; i < kGroups; ++i) {
        EXPECT_EQ(key->ReadInteger("Child" + std::to_string(i)), i);
        EXPECT_EQ(key->ReadInteger("Parent" + std::to_string(i)), i);
    }
}

}  // namespace
}  // namespace kelvari
