#pragma once
// The command table with fakes for the dialogs, the browser and the worker, shared by the portable
// command table tests and the ones that need POSIX files.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_table.h"
#include "test_dir.h"

namespace plotmarch::testing {

struct FakeDialogs : FileDialogs {
    std::vector<DialogRequest> shown;
    std::optional<std::string> nextAnswer;
    void show(const DialogRequest& request, DialogAnswer answer) override {
        shown.push_back(request);
        answer(nextAnswer);
    }
};

struct FakeOpener : UrlOpener {
    std::vector<std::string> opened;
    std::optional<std::string> failure;
    std::optional<std::string> open(const std::string& url) override {
        opened.push_back(url);
        return failure;
    }
};

// Runs each job at once, on the calling thread.
struct InlineRunner : BackgroundRunner {
    void run(std::function<void()> work, std::function<void()> done) override {
        work();
        done();
    }
};

// Keeps the jobs until the test lets them run, as a busy worker would.
struct QueuedRunner : BackgroundRunner {
    std::deque<std::pair<std::function<void()>, std::function<void()>>> jobs;
    void run(std::function<void()> work, std::function<void()> done) override {
        jobs.emplace_back(std::move(work), std::move(done));
    }
    void runAll() {
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job.first();
            job.second();
        }
    }
};

class CommandTableTest : public ::testing::Test {
protected:
    FakeDialogs dialogs;
    FakeOpener opener;
    InlineRunner background;
    CommandTable table = makeCommandTable(dialogs, opener, background);
    TempDir dir;

    // Runs one command and returns its one answer.
    CommandAnswer call(const std::string& name, const Json& args) {
        int answers = 0;
        CommandAnswer result = Json();
        table.call(name, args, [&](CommandAnswer a) {
            ++answers;
            result = std::move(a);
        });
        EXPECT_EQ(answers, 1) << name;
        return result;
    }
    static std::string error(const CommandAnswer& a) {
        const auto* e = std::get_if<CommandError>(&a);
        return e ? e->text : "<no error>";
    }
    static Json value(const CommandAnswer& a) {
        const auto* v = std::get_if<Json>(&a);
        return v ? *v : Json("<error: " + std::get<CommandError>(a).text + ">");
    }
    // A load's text, or a save's success, without the fingerprint beside it.
    static Json text(const CommandAnswer& a) {
        const Json v = value(a);
        return v.is_object() && v.contains("data") ? v["data"] : v;
    }
    static bool savedWithFingerprint(const CommandAnswer& a) {
        const Json v = value(a);
        return v.is_object() && fingerprintFromJson(v.value("fingerprint", Json())).has_value();
    }
};

}  // namespace plotmarch::testing
