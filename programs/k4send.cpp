// k4send: the foreground upload without a window, for practice IT and
// scripts. Exit 0 when the upload completed, 1 when it timed out, 2 on an
// error before the upload. See docs/upload.md.
#include "send/ConsolePrompt.h"

#include "platform/CommandLine.h"
#include "platform/Exceptions.h"
#include "platform/StandardOutput.h"

#include <csignal>
#include <iostream>
#include <map>
#include <memory>

namespace {

// The file is the one argument without "--"; waitSeconds stays 60 unless given.
struct Options {
    std::string practice, key, url, name, file;
    int waitSeconds = 60;
};

// Exits with 2, the same code as any error before the upload.
[[noreturn]] void Usage(const std::string& problem)
{
    std::cerr << "k4send: " << problem << "\n"
              << "usage: k4send --practice CODE --key NAME --url URL [--name FRIENDLY] [--wait-seconds N] FILE\n";
    std::exit(2);
}

Options ParseOptions(const std::vector<std::string>& args)
{
    Options options;
    // Each text option maps to its member, so one lookup sets any of them; a repeated option keeps
    // its last value.
    const std::map<std::string, std::string Options::*> texts = {{"--practice", &Options::practice},
                                                                 {"--key", &Options::key},
                                                                 {"--url", &Options::url},
                                                                 {"--name", &Options::name}};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A second argument without "--" is refused.
        if (arg.rfind("--", 0) != 0) {
            if (!options.file.empty())
                Usage("one file at a time");
            options.file = arg;
            continue;
        }
        // Each option takes the next argument as its value, even one starting with "--": "--name
        // --url" sets name to "--url".
        if (i + 1 >= args.size())
            Usage(arg + " needs a value");
        const std::string& value = args[++i];
        if (arg == "--wait-seconds") {
            try {
                std::size_t used = 0;
                // stoi stops at the first non-digit, so "5s" gives used 1 of 2 and is refused; an
                // out-of-range number throws std::out_of_range, caught below.
                options.waitSeconds = std::stoi(value, &used);
                if (used != value.size() || options.waitSeconds < 0)
                    throw std::invalid_argument(value);
            } catch (const std::exception&) {
                Usage("--wait-seconds needs a number of 0 or more");
            }
        } else if (auto text = texts.find(arg); text != texts.end()) {
            options.*(text->second) = value;
        } else {
            Usage("unknown option " + arg);
        }
    }
    if (options.practice.empty() || options.key.empty() || options.url.empty() || options.file.empty())
        Usage("--practice, --key, --url and a file are required");
    // Without --name, the file's path as given serves as the name.
    if (options.name.empty())
        options.name = options.file;
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    k4::platform::UseUtf8Console();
    const Options options = ParseOptions(k4::platform::ProgramArguments(argc, argv));
#ifdef SIGPIPE // Windows has none: a write to a closed pipe fails there anyway.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    using k4::platform::IsTerminal, k4::platform::StandardStream;
    // The terminal prompt is chosen only when both standard input and standard error are
    // terminals; otherwise the unattended prompt waits up to waitSeconds.
    const bool terminal = IsTerminal(StandardStream::Input) && IsTerminal(StandardStream::Error);
    // Declared before the prompt so the unattended prompt's callback can capture it; that callback
    // reads it and must not run before it is created below.
    std::unique_ptr<k4::ForegroundUpload> upload;
    std::unique_ptr<k4::IPrompt> prompt;
    if (terminal)
        prompt = std::make_unique<k4::TerminalPrompt>();
    else
        prompt = std::make_unique<k4::UnattendedPrompt>(options.waitSeconds, [&] { return upload->UploadFinished(); });
    k4::TerminalProgress progress;
    upload = std::make_unique<k4::ForegroundUpload>(*prompt, k4::ConnectService,
                                                    IsTerminal(StandardStream::Error) ? &progress : nullptr);
    try {
        const k4::UploadOutcome outcome =
            upload->UploadFileAndWait({options.practice, options.file, options.name, options.key, options.url});
        // Completed gives 0; any other outcome gives 1.
        return outcome == k4::UploadOutcome::Completed ? 0 : 1;
    } catch (const std::exception& e) {
        // Any exception during the upload exits with 2, naming its class.
        std::cerr << "k4send: " << k4::ExceptionClassName(e) << ": " << e.what() << std::endl;
        return 2;
    }
}
