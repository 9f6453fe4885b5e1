// The Linux INI settings store, on files in a fresh temporary folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "options/options.h"
#include "platform/posix/settings_ini.h"

namespace pomu::posix {
namespace {

namespace fs = std::filesystem;

class IniStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("pomu-ini-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    IniSettingsStore store() const {
        return IniSettingsStore([d = dir](std::string_view app) { return d / std::string(app) / "settings.ini"; },
                                [r = reports](std::string_view line) { r->emplace_back(line); });
    }
    fs::path file() const { return dir / "pomuSaver" / "settings.ini"; }
    std::string contents() const {
        std::ifstream in(file());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void put(const std::string& text) const {
        fs::create_directories(file().parent_path());
        std::ofstream(file()) << text;
    }
    fs::path dir;
    std::shared_ptr<std::vector<std::string>> reports = std::make_shared<std::vector<std::string>>();
};

TEST(SettingsPath, FollowsTheXdgRules) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        const char* path;
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME set", {{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/u"}}, "/cfg/pomuSaver/settings.ini"},
        {"unset: ~/.config", {{"HOME", "/home/u"}}, "/home/u/.config/pomuSaver/settings.ini"},
        {"relative XDG is ignored", {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/u"}},
         "/home/u/.config/pomuSaver/settings.ini"},
        {"empty XDG is ignored", {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}},
         "/home/u/.config/pomuSaver/settings.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto env = [&](const char* n) -> const char* {
            auto it = c.env.find(n);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(settings_path("pomuSaver", env), fs::path(c.path));
    }
}

TEST_F(IniStoreTest, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_EQ(store().read("pomuSaver", "Option", "kage mode", "1"), "1");
    put("[Other]\nkage mode=3\n");
    EXPECT_EQ(store().read("pomuSaver", "Option", "kage mode", "1"), "1");
    put("[Option]\nmouse mode=1\n");
    EXPECT_EQ(store().read("pomuSaver", "Option", "kage mode", "1"), "1");
    EXPECT_EQ(store().read("pomuSaver", "Option", "mouse mode", "0"), "1");
}

TEST_F(IniStoreTest, WritesCreateTheFolderAndKeepKeysAsTheyStand) {
    ASSERT_TRUE(store().write("pomuSaver", "Option", "number of pomu", "15").ok());
    ASSERT_TRUE(store().write("pomuSaver", "Option", "pomu kro", "70").ok());
    ASSERT_TRUE(store().write("pomuSaver", "Option", "number of pomu", "3").ok());
    EXPECT_EQ(contents(), "[Option]\nnumber of pomu=3\npomu kro=70\n");
    EXPECT_EQ(store().read("pomuSaver", "Option", "number of pomu", "10"), "3");
}

TEST_F(IniStoreTest, OtherSectionsCommentsAndHandEditsSurviveAWrite) {
    put("; kept\n[Other]\nx = 1\n\n[Option]\n  kage mode = 2  \n\n[Later]\ny=2\n");
    EXPECT_EQ(store().read("pomuSaver", "Option", "kage mode", "1"), "2");
    ASSERT_TRUE(store().write("pomuSaver", "Option", "mouse mode", "1").ok());
    EXPECT_EQ(contents(), "; kept\n[Other]\nx = 1\n\n[Option]\n  kage mode = 2  \nmouse mode=1\n\n[Later]\ny=2\n");
}

TEST_F(IniStoreTest, AWriteLeavesNoTemporaryFileBehind) {
    ASSERT_TRUE(store().write("pomuSaver", "Option", "pomu djf", "1").ok());
    int files = 0;
    for (const auto& e : fs::directory_iterator(file().parent_path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(IniStoreTest, AFailingWriteGivesTheSystemsReasonAndKeepsTheOldFile) {
    // The application folder's place is taken by a plain file, so nothing
    // can be created there (this holds for root too).
    std::ofstream(dir / "pomuSaver") << "not a folder";
    Result r = store().write("pomuSaver", "Option", "kage mode", "3");
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.reason().empty());
    EXPECT_EQ(store().read("pomuSaver", "Option", "kage mode", "1"), "1");
}

TEST_F(IniStoreTest, RoundTripOfEveryOption) {
    Options o{15, 1, 200, 1, 0, 70};
    for (const OptionSpec& spec : kOptionTable)
        ASSERT_TRUE(store().write(kApplication, kSection, spec.key, option_to_text(o.*spec.field)).ok());
    for (const OptionSpec& spec : kOptionTable)
        EXPECT_EQ(option_from_text(store().read(kApplication, kSection, spec.key, "x")), o.*spec.field) << spec.key;
}

// What editors and other tools leave in the file: a byte-order mark, other
// cases, Windows line ends. Each row: the file, the key asked for, what is read.
TEST_F(IniStoreTest, ReadsWhatOtherToolsWrite) {
    struct Case {
        const char* name;
        const char* text;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"a byte-order mark before the header", "\xEF\xBB\xBF[Option]\nkage mode=3\n", "kage mode", "3"},
        {"a lower-case section", "[option]\nkage mode=3\n", "kage mode", "3"},
        {"an upper-case section", "[OPTION]\nkage mode=3\n", "kage mode", "3"},
        {"a differently cased key", "[Option]\nKage Mode=3\n", "kage mode", "3"},
        {"Windows line ends", "[Option]\r\nkage mode=3\r\n", "kage mode", "3"},
        {"no line end at the end", "[Option]\nkage mode=3", "kage mode", "3"},
        {"a mark in the middle is no mark", "[Option]\n\xEF\xBB\xBFkage mode=3\n", "kage mode", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.text);
        EXPECT_EQ(store().read("pomuSaver", "Option", c.key, "1"), c.expected);
        EXPECT_TRUE(reports->empty());
    }
}

// A write finds the key and the section whatever their case, and changes
// nothing of the file but the value it writes, or the line it adds: the
// key as the user spelled it, the blanks around it, the byte-order mark
// and the line ends stay. Rows: the file, the key and value written, the
// file afterwards.
TEST_F(IniStoreTest, AWriteChangesOnlyTheValueOrTheLineItAdds) {
    struct Case {
        const char* name;
        std::string before;
        const char* key;
        std::string after;
    };
    const std::string bom = "\xEF\xBB\xBF";
    const Case cases[] = {
        {"another case of key and section, with a byte-order mark", bom + "[option]\nKage Mode=3\nmouse mode=1\n",
         "kage mode", bom + "[option]\nKage Mode=2\nmouse mode=1\n"},
        {"the blanks around the value", "[Option]\n  kage mode =\t3  \n", "kage mode", "[Option]\n  kage mode =\t2  \n"},
        {"Windows line ends, a value replaced", "[Option]\r\nkage mode=3\r\nmouse mode=1\r\n", "kage mode",
         "[Option]\r\nkage mode=2\r\nmouse mode=1\r\n"},
        {"Windows line ends, a key added", bom + "[Option]\r\nmouse mode=1\r\n", "kage mode",
         bom + "[Option]\r\nmouse mode=1\r\nkage mode=2\r\n"},
        {"Windows line ends, the section added", "; mine\r\n", "kage mode", "; mine\r\n\r\n[Option]\r\nkage mode=2\r\n"},
        {"no line feed at the end stays so", "[Option]\nkage mode=3\nmouse mode=1", "kage mode",
         "[Option]\nkage mode=2\nmouse mode=1"},
        {"a line added after a last line without one", "[Option]\nmouse mode=1", "kage mode",
         "[Option]\nmouse mode=1\nkage mode=2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.before);
        ASSERT_TRUE(store().write("pomuSaver", "Option", c.key, "2").ok());
        EXPECT_EQ(contents(), c.after);
        EXPECT_EQ(store().read("pomuSaver", "Option", c.key, "1"), "2");
    }
}

// Runs `fn` as a user other than root, so that file modes count (root reads
// any file): in a child process that has given up root, when this runs as
// root. The child's answer comes back through a pipe.
std::optional<std::string> as_ordinary_user(const std::function<std::string()>& fn) {
    if (::geteuid() != 0) return fn();
    int p[2];
    if (::pipe(p) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const std::string answer = fn();
        const ssize_t n = ::write(p[1], answer.data(), answer.size());
        ::_exit(n == static_cast<ssize_t>(answer.size()) ? 0 : 4);
    }
    ::close(p[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(p[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
    ::close(p[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return answer;
}

// A file that cannot be used is reported once, in one line that names the
// file and the reason, and the defaults apply; nothing waits and nothing
// grows. Rows: how the place of the file is taken, the reason to be named.
TEST_F(IniStoreTest, AFileThatCannotBeReadIsReportedOnceAndTheDefaultsApply) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> make;
        const char* reason;
        bool as_ordinary_user = false;
    };
    const Case cases[] = {
        {"the file is a folder", [](const fs::path& f) { fs::create_directories(f); }, "it is a folder"},
        {"its folder is a file",
         [](const fs::path& f) {
             fs::remove_all(f.parent_path());
             std::ofstream(f.parent_path()) << "x";
         },
         "Not a directory"},
        {"a symlink to an endless device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
         "not a regular file"},
        {"a pipe nobody writes", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         "not a regular file"},
        {"larger than 64 KiB",
         [](const fs::path& f) { std::ofstream(f) << "[Option]\nkage mode=3\n" << std::string(70000, ';'); },
         "larger than 64 KiB"},
        {"a file nobody may read",
         [](const fs::path& f) {
             std::ofstream(f) << "[Option]\nkage mode=3\n";
             fs::permissions(f, fs::perms::none);
         },
         "Permission denied", true},
        {"a folder nobody may enter",
         [](const fs::path& f) {
             std::ofstream(f) << "[Option]\nkage mode=3\n";
             fs::permissions(f.parent_path(), fs::perms::none);
         },
         "Permission denied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::permissions(dir, fs::perms::all);
        fs::remove_all(dir);
        fs::create_directories(file().parent_path());
        fs::permissions(dir, fs::perms::all);  // an ordinary user may look in
        c.make(file());
        reports->clear();
        auto read_twice = [&] {
            IniSettingsStore s = store();
            return s.read("pomuSaver", "Option", "kage mode", "1") + s.read("pomuSaver", "Option", "mouse mode", "0");
        };
        std::string answer;
        if (c.as_ordinary_user) {
            // The child's reports come back with its answer, after a blank.
            std::optional<std::string> got = as_ordinary_user([&] {
                std::string a = read_twice();
                for (const std::string& r : *reports) a += "\n" + r;
                return a;
            });
            ASSERT_TRUE(got) << "could not run as an ordinary user";
            std::istringstream lines(*got);
            std::getline(lines, answer);
            for (std::string r; std::getline(lines, r);) reports->push_back(r);
        } else {
            // A read that waits is a failure, not a hang of the tests: the
            // pipe gets a writer so that it ends.
            auto pending = std::async(std::launch::async, read_twice);
            if (pending.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
                ADD_FAILURE() << "the read waited on the file";
                while (pending.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
                    const int w = ::open(file().c_str(), O_WRONLY | O_NONBLOCK);
                    if (w >= 0) ::close(w);
                }
            }
            answer = pending.get();
        }
        EXPECT_EQ(answer, "10");
        ASSERT_EQ(reports->size(), 1u);
        EXPECT_NE(reports->front().find(file().string()), std::string::npos) << reports->front();
        EXPECT_NE(reports->front().find(c.reason), std::string::npos) << reports->front();
        std::error_code ec;
        fs::permissions(file().parent_path(), fs::perms::all, ec);
    }
}

// A write never replaces what it could not read, keeps a symlink and the
// file's mode. Rows: how the file is made, whether the write is refused,
// what must hold afterwards.
TEST_F(IniStoreTest, AWriteKeepsWhatItCannotReadTheSymlinkAndTheMode) {
    const std::string old_text = "[Option]\nkage mode=3\nmouse mode=1\n";
    auto put_old = [&](const fs::path& f) { std::ofstream(f) << old_text; };
    auto read_file = [](const fs::path& f) {
        std::ifstream in(f);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> make;
        bool refused;
        std::function<void(const fs::path& file)> check;
    };
    const Case cases[] = {
        {"a pipe stays a pipe", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, true,
         [](const fs::path& f) { EXPECT_TRUE(fs::is_fifo(f)); }},
        {"a file too large stays as it was",
         [](const fs::path& f) { std::ofstream(f) << "[Option]\n" << std::string(70000, ';'); }, true,
         [](const fs::path& f) { EXPECT_EQ(fs::file_size(f), 70009u); }},
        {"a symlink stays and its file is written",
         [&](const fs::path& f) {
             put_old(f.parent_path() / "real.ini");
             fs::create_symlink("real.ini", f);
         },
         false,
         [&](const fs::path& f) {
             EXPECT_TRUE(fs::is_symlink(f));
             EXPECT_EQ(read_file(f.parent_path() / "real.ini"), "[Option]\nkage mode=2\nmouse mode=1\n");
         }},
        {"the mode stays",
         [&](const fs::path& f) {
             put_old(f);
             ::chmod(f.c_str(), 0644);
         },
         false,
         [](const fs::path& f) {
             struct stat st {};
             ASSERT_EQ(::stat(f.c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 07777, 0644u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(file().parent_path());
        c.make(file());
        const Result r = store().write("pomuSaver", "Option", "kage mode", "2");
        EXPECT_EQ(r.ok(), !c.refused) << r.reason();
        if (c.refused) {
            EXPECT_NE(r.reason().find(file().string()), std::string::npos) << r.reason();
        }
        c.check(file());
        EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator{}),
                  fs::exists(file().parent_path() / "real.ini") ? 2 : 1)
            << "a temporary file was left";
    }
}

// The same for a file its owner may not read (root reads every file, so this
// runs as an ordinary user): the write fails, says why, and changes nothing.
TEST_F(IniStoreTest, AWriteOverAFileItCannotReadFailsAndChangesNothing) {
    put("[Option]\nkage mode=3\n");
    ::chmod(file().c_str(), 0);
    ::chown(dir.c_str(), 65534, 65534);
    ::chown(file().parent_path().c_str(), 65534, 65534);
    ::chown(file().c_str(), 65534, 65534);
    const std::optional<std::string> reason = as_ordinary_user([&] {
        const Result r = store().write("pomuSaver", "Option", "mouse mode", "1");
        return r.ok() ? std::string("ok") : r.reason();
    });
    ASSERT_TRUE(reason) << "could not run as an ordinary user";
    EXPECT_NE(reason->find("Permission denied"), std::string::npos) << *reason;
    ::chmod(file().c_str(), 0600);
    EXPECT_EQ(contents(), "[Option]\nkage mode=3\n");
}

// Two writers at once, each adding a hundred keys of its own: every write
// that reports success is in the file at the end.
TEST_F(IniStoreTest, NoReportedWriteIsLostToAnotherWriter) {
    put("[Option]\n");
    auto writer = [&](char who) {
        for (int i = 1; i <= 100; ++i)
            if (!store().write("pomuSaver", "Option", who + std::to_string(i), "1").ok()) ::_exit(1);
        ::_exit(0);
    };
    std::vector<pid_t> children;
    for (char who : {'a', 'b'}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) writer(who);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
    }
    int lost = 0;
    for (char who : {'a', 'b'})
        for (int i = 1; i <= 100; ++i) lost += store().read("pomuSaver", "Option", who + std::to_string(i), "0") != "1";
    EXPECT_EQ(lost, 0);
}

}  // namespace
}  // namespace pomu::posix
