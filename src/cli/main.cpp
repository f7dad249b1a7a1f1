// effrad: the flux of effective radiation, asked for and shown in a text console.
//
// Without arguments the program runs the dialogue: on a terminal or a console it draws a screen
// model with colours and edits typed lines itself; with a pipe or a file on either side it reads
// plain lines and writes a plain UTF-8 transcript. With arguments it computes without the
// dialogue: six values give one flux, --table a flux for each line of a table.
//
// Every mode returns its ExitStatus here; output that cannot be written ends any of them with
// the write-error status, from here too.

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/calculation.h"
#include "cli/command_line.h"
#include "console/platform.h"
#include "dialogue/dialogue.h"
#include "entries/exit_status.h"
#include "model/arithmetic.h"
#include "table/table_run.h"
#include "text/escape.h"

namespace {

using namespace effrad;

ExitStatus run_dialogue() {
    ExitStatus status = ExitStatus::Done;
    try {
        const auto platform = open_console();
        status = Dialogue(platform->console(), platform->keyboard()).run();
    } catch (const ReadError& error) {  // the terminal has been given back meanwhile
        standard_error().write("effrad: стандартный ввод: " + escaped_text(error.what()) + "\n");
        return ExitStatus::CannotRead;
    }  // the terminal is given back before the message below
    if (status == ExitStatus::InputEnded) {
        standard_error().write("effrad: ввод закончился раньше, чем расчет был завершен\n");
    }
    return status;
}

// The --rejects file: its rows collected and written in large pieces, each piece whole rows (the
// table run writes a row at a time); a write error names the file.
class RejectsFile final : public ByteSink {
public:
    static constexpr std::size_t kCapacity = std::size_t{64} * 1024;

    RejectsFile(std::unique_ptr<ByteSink> file, std::string name)
        : file_(std::move(file)), name_(std::move(name)) {}
    ~RejectsFile() override {
        try {
            flush();
        } catch (const WriteError& error) {
            defer_write_error(error.what());
        }
    }
    RejectsFile(const RejectsFile&) = delete;
    RejectsFile& operator=(const RejectsFile&) = delete;

    void write(std::string_view bytes) override {
        collected_.append(bytes);
        if (collected_.size() >= kCapacity) flush();
    }
    void flush() {
        if (collected_.empty()) return;
        std::string bytes;
        bytes.swap(collected_);  // tried once: a failed write is not repeated at the end
        try {
            file_->write(bytes);
        } catch (const WriteError& error) {
            throw WriteError(name_ + ": " + error.what());
        }
    }

private:
    std::unique_ptr<ByteSink> file_;
    std::string name_;
    std::string collected_;
};

ExitStatus run_table_of(const CommandLine& command) {
    // First made, last gone: a signal from outside ends the run between pieces of output, so that
    // standard output and the --rejects file keep whole rows, into a pipe as into a file.
    const OutputSignalGuard whole_rows;
    std::string reason;
    const auto input = open_input(command.table, reason);
    const std::string name = command.table == "-" ? "стандартный ввод" : std::string(command.table);
    if (!input) {
        standard_error().write("effrad: " + escaped_text(name) + ": " + reason + "\n");
        return ExitStatus::CannotRead;
    }
    // Opened only once the input is, so that a table that cannot be read empties no file.
    std::unique_ptr<RejectsFile> rejects;
    if (!command.rejects.empty()) {
        const std::string rejects_name = escaped_text(command.rejects);
        if (same_file(command.table, command.rejects)) {
            standard_error().write("effrad: --rejects " + rejects_name +
                                   ": это файл таблицы; строкам с ошибками нужен другой файл\n");
            return ExitStatus::CannotCreate;
        }
        auto file = open_output(command.rejects, reason);
        if (!file) {
            standard_error().write("effrad: --rejects " + rejects_name + ": " + reason + "\n");
            return ExitStatus::CannotCreate;
        }
        rejects = std::make_unique<RejectsFile>(std::move(file), rejects_name);
    }
    TableOptions options = command.table_options;
    options.terminal = standard_output_is_terminal();
    // Unless told, a regular file is computed on every core; standard input, a pipe, and rows
    // shown on a terminal as each is read, on one thread.
    if (options.threads == 0) {
        options.threads =
            is_regular_file(command.table) && !options.terminal
                ? std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxTableThreads)
                : 1;
    }
    const ExitStatus status =
        run_table(*input, name, standard_output(), standard_error(), options, rejects.get());
    if (rejects) rejects->flush();
    return status;
}

ExitStatus run(const CommandLine& command) {
    switch (command.mode) {
        case CommandLine::Mode::Dialogue:
            return run_dialogue();
        case CommandLine::Mode::Help:
            standard_output().write(help_text());
            return ExitStatus::Done;
        case CommandLine::Mode::Version:
            standard_output().write(version_text());
            return ExitStatus::Done;
        case CommandLine::Mode::Calculate:
            return run_calculation(command.values, standard_output(), standard_error());
        case CommandLine::Mode::Table:
            return run_table_of(command);
        case CommandLine::Mode::Usage:
            break;
    }
    standard_error().write(command.problem + "\n" + std::string(kTryHelp) + "\n");
    return ExitStatus::Usage;
}

// "effrad: write error: " and the system's reason; standard error may be gone too.
ExitStatus write_error(const std::string& reason) {
    try {
        standard_error().write("effrad: write error: " + reason + "\n");
    } catch (const WriteError&) {  // nothing more to tell anyone
    }
    return ExitStatus::OutputFailed;
}

}  // namespace

int main(int argc, char** argv) {
    set_up_arithmetic();
    const std::vector<std::string> arguments = program_arguments(argc, argv);
    std::vector<const char*> argument_texts;
    argument_texts.reserve(arguments.size());
    for (const std::string& argument : arguments)
        argument_texts.push_back(argument.c_str());
    const CommandLine command = parse_command_line(argument_texts);
    ExitStatus status = ExitStatus::Done;
    try {
        status = run(command);
    } catch (const WriteError& error) {
        status = write_error(error.what());
    }
    if (status != ExitStatus::OutputFailed && !deferred_write_error().empty()) {
        status = write_error(deferred_write_error());
    }
    return exit_code(status);
}
