// A stand-in for the adb executable: the commands the adb link runs,
// answered from a state folder named by QV_FAKE_ADB_STATE (see
// fake_adb_device.h for its files). Every invocation is recorded as
// "adb <arguments>" and every line an interactive shell receives as
// "$ <line>" in <state>/record.
//
//   adb [-s <serial>] <command>   the command for that device only: it
//                                 fails when the device is not listed ready
//   adb devices | root | remount | disconnect [serial] | tcpip <port>
//   adb connect <address:port> | push <local> <device folder>
//   adb shell <command line>      one shell command
//   adb shell                     shell commands read from standard input
//
// Shell commands: cd, ls, cat, echo [> file], rm, chmod, getprop,
// ifconfig, setenforce, regtool, exit. A line written into a register node
// (a file named qvrw) with echo is a register command; the node then
// prints the answer of a read when it is read with cat. regtool runs a
// register command and prints its answer at once. As a device's shell
// does, each command ends with an exit status (0 done, 1 failed with a
// complaint on standard error, 127 unknown command); "a && b" runs b only
// after a succeeded, and "$?" is the status of the line before. A single
// "adb shell <command>" ends with the command's status.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path g_state;
std::string g_cwd = "/";
// Exit status of the shell's last command line ("$?").
int g_status = 0;

// Bytes of the register memory; a register of width w at address a holds
// the bytes from a * w on.
constexpr std::uint64_t k_memory_bytes = 1u << 20;

std::string read_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

void record(const std::string &line)
{
    const std::string text = line + "\n";
    const int fd = ::open((g_state / "record").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0)
        return;
    // One write per line: lines of processes running side by side do not mix.
    const ssize_t written = ::write(fd, text.data(), text.size());
    (void)written;
    ::close(fd);
}

void out(const std::string &text)
{
    std::cout << text << std::flush;
}

// The node's output, after the pause "late" asks for once.
void node_out(const std::string &text)
{
    const fs::path late = g_state / "late";
    if (fs::exists(late)) {
        const long ms = std::strtol(read_file(late).c_str(), nullptr, 10);
        std::error_code error;
        fs::remove(late, error);
        ::usleep(static_cast<useconds_t>(ms) * 1000);
    }
    out(text);
}

void err(const std::string &text)
{
    std::cerr << text << std::endl;
}

std::map<std::string, std::string> options()
{
    std::map<std::string, std::string> result;
    std::istringstream lines(read_file(g_state / "options"));
    std::string line;
    while (std::getline(lines, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            result[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return result;
}

std::string option(const std::string &key, const std::string &fallback)
{
    const auto all = options();
    const auto it = all.find(key);
    return it == all.end() ? fallback : it->second;
}

// Whether the option's list (entries separated by commas) holds the name.
bool option_lists(const std::string &key, const std::string &name)
{
    std::istringstream listed(option(key, ""));
    std::string entry;
    while (std::getline(listed, entry, ',')) {
        if (!name.empty() && entry == name)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- devices

struct Device
{
    std::string serial;
    std::string state;
};

std::vector<Device> devices()
{
    std::vector<Device> result;
    std::istringstream lines(read_file(g_state / "devices"));
    std::string line;
    while (std::getline(lines, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        result.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return result;
}

// The list is replaced whole (a new file renamed over the old one), and
// only when it changes: a command killed half-way, as the link kills a
// slow one, leaves the old list or the new one, never an empty file.
void save_devices(const std::vector<Device> &list)
{
    std::string text;
    for (const Device &device : list)
        text += device.serial + "\t" + device.state + "\n";
    const fs::path path = g_state / "devices";
    if (read_file(path) == text)
        return;
    const fs::path part = g_state / ("devices." + std::to_string(::getpid()));
    write_file(part, text);
    std::error_code error;
    fs::rename(part, path, error);
}

int ready_devices()
{
    const auto list = devices();
    return static_cast<int>(
        std::count_if(list.begin(), list.end(), [](const Device &d) { return d.state == "device"; }));
}

// The device "-s" names; empty when none is named.
std::string g_serial;

// adb's own refusal when the device to talk to is not clear, or the one
// named is not there.
bool need_one_device()
{
    if (!g_serial.empty()) {
        const auto list = devices();
        const bool ready = std::any_of(list.begin(), list.end(),
                                       [](const Device &d) { return d.serial == g_serial && d.state == "device"; });
        if (!ready)
            err("adb: device '" + g_serial + "' not found");
        return ready;
    }
    const int count = ready_devices();
    if (count == 0) {
        err("error: no devices/emulators found");
        return false;
    }
    if (count > 1) {
        err("error: more than one device/emulator");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- device tree

struct Resolved
{
    std::string path;  // on the device, from "/"
    fs::path real;     // in the state folder
};

Resolved resolve(const std::string &name)
{
    std::vector<std::string> parts;
    const std::string full = (!name.empty() && name[0] == '/') ? name : g_cwd + "/" + name;
    std::istringstream pieces(full);
    std::string piece;
    while (std::getline(pieces, piece, '/')) {
        if (piece.empty() || piece == ".")
            continue;
        if (piece == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(piece);
    }
    Resolved result{"", g_state / "tree"};
    for (const std::string &part : parts) {
        result.path += "/" + part;
        result.real /= part;
    }
    if (result.path.empty())
        result.path = "/";
    return result;
}

// ---------------------------------------------------------------- registers

std::vector<std::uint8_t> memory_read(std::uint64_t offset, std::uint64_t count)
{
    std::vector<std::uint8_t> bytes(count, 0);
    std::ifstream in(g_state / "regs.bin", std::ios::binary);
    for (std::uint64_t i = 0; i < count && in; ++i) {
        if (offset + i >= k_memory_bytes)
            break;
        in.clear();
        in.seekg(static_cast<std::streamoff>(offset + i));
        char byte = 0;
        if (in.get(byte))
            bytes[i] = static_cast<std::uint8_t>(byte);
    }
    return bytes;
}

void memory_write(std::uint64_t offset, const std::vector<std::uint8_t> &bytes)
{
    std::string memory = read_file(g_state / "regs.bin");
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint64_t at = offset + i;
        if (at >= k_memory_bytes)
            break;
        if (memory.size() <= at)
            memory.resize(at + 1, '\0');
        memory[at] = static_cast<char>(bytes[i]);
    }
    write_file(g_state / "regs.bin", memory);
}

std::string items(const std::vector<std::uint8_t> &bytes)
{
    std::string text;
    char item[8];
    for (std::uint8_t byte : bytes) {
        std::snprintf(item, sizeof item, "0x%02X,", byte);
        text += item;
    }
    return text + "\n";
}

std::uint64_t address_of(const std::vector<std::uint8_t> &bytes, std::size_t from, std::size_t count)
{
    const bool little = option("addr_endian", "big") == "little";
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[from + (little ? count - 1 - i : i)];
        value = (value << 8) | byte;
    }
    return value;
}

// Runs a register command given as "0x.." words. The text the node (or
// regtool) prints, or nothing for a command it does not understand.
std::optional<std::string> register_command(const std::vector<std::string> &words)
{
    if (option("refuse", "0") == "1")
        return std::nullopt;
    std::vector<std::uint8_t> n;
    for (const std::string &word : words) {
        char *end = nullptr;
        const unsigned long value = std::strtoul(word.c_str(), &end, 16);
        if (end == word.c_str() || *end != '\0' || value > 0xFF)
            return std::nullopt;
        n.push_back(static_cast<std::uint8_t>(value));
    }
    int operation = -1;
    std::size_t at = 0;
    if (option("rw_flag", "0") == "1") {
        if (n.empty())
            return std::nullopt;
        operation = n[0];
        at = 1;
    }
    if (n.size() < at + 3)
        return std::nullopt;
    const std::size_t aw = n[at];
    const std::size_t dw = n[at + 1];
    const std::size_t count = n[at + 2];
    at += 3;
    if (operation < 0)
        operation = n.size() > at + aw ? 0 : 1;
    if (operation == 2) {
        std::vector<std::uint8_t> answer;
        for (std::size_t e = 0; e < count; ++e) {
            if (n.size() < at + 1 + aw)
                return std::nullopt;
            const std::size_t regs = n[at];
            const std::uint64_t address = address_of(n, at + 1, aw);
            const auto bytes = memory_read(address * dw, regs * dw);
            answer.insert(answer.end(), bytes.begin(), bytes.end());
            at += 1 + aw;
        }
        return items(answer);
    }
    if (n.size() < at + aw)
        return std::nullopt;
    const std::uint64_t address = address_of(n, at, aw);
    at += aw;
    if (operation == 1)
        return items(memory_read(address * dw, count * dw));
    if (operation != 0 || n.size() != at + count * dw)
        return std::nullopt;
    const std::vector<std::uint8_t> data(n.begin() + static_cast<std::ptrdiff_t>(at), n.end());
    memory_write(address * dw, data);
    return option("write_echo", "0") == "1" ? items(data) : std::string();
}

// ---------------------------------------------------------------- shell

std::vector<std::string> split_words(const std::string &line, bool *redirect, std::string *target)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    bool quoted = false;
    bool next_is_target = false;
    *redirect = false;
    auto finish = [&] {
        if (!in_word)
            return;
        if (next_is_target) {
            *target = word;
            next_is_target = false;
        } else if (word == ">" && !quoted) {
            *redirect = true;
            next_is_target = true;
        } else {
            words.push_back(word);
        }
        word.clear();
        in_word = false;
        quoted = false;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\'' || c == '"') {
            const std::size_t close = line.find(c, i + 1);
            const std::size_t end = close == std::string::npos ? line.size() : close;
            word += line.substr(i + 1, end - i - 1);
            in_word = true;
            quoted = true;
            i = end;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            finish();
        } else {
            word += c;
            in_word = true;
        }
    }
    finish();
    return words;
}

// The device goes away in the middle of a register command (option
// "unplug"): it leaves the device list and its shell dies.
void unplug_if_asked()
{
    if (option("unplug", "0") != "1")
        return;
    save_devices({});
    ::raise(SIGKILL);
}

int run_command(const std::string &line)
{
    bool redirect = false;
    std::string target;
    std::vector<std::string> words = split_words(line, &redirect, &target);
    if (words.empty())
        return 0;
    for (std::string &word : words) {
        if (word == "$?")
            word = std::to_string(g_status);
    }
    const std::string &command = words[0];
    const std::string arg = words.size() > 1 ? words[1] : std::string();
    if (command == "cd") {
        const Resolved where = resolve(arg);
        if (!fs::is_directory(where.real)) {
            err("cd: " + arg + ": No such file or directory");
            return 1;
        }
        g_cwd = where.path;
        return 0;
    }
    if (command == "ls") {
        const Resolved where = resolve(arg.empty() ? "." : arg);
        if (fs::is_directory(where.real)) {
            std::vector<std::string> names;
            for (const auto &entry : fs::directory_iterator(where.real))
                names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            std::string text;
            for (const std::string &name : names)
                text += name + "\n";
            out(text);
            return 0;
        }
        if (fs::exists(where.real)) {
            out(arg + "\n");
            return 0;
        }
        err("ls: " + arg + ": No such file or directory");
        return 1;
    }
    if (command == "cat") {
        const Resolved where = resolve(arg);
        if (!fs::is_regular_file(where.real)) {
            err("cat: " + arg + ": No such file or directory");
            return 1;
        }
        const bool node = where.real.filename() == "qvrw";
        const std::string text =
            node && fs::exists(g_state / "answer") ? read_file(g_state / "answer") : read_file(where.real);
        if (node && option("split_output", "0") == "1" && text.size() > 1) {
            // The answer in two pieces, the second 300 ms later.
            node_out(text.substr(0, text.size() / 2));
            ::usleep(300000);
            out(text.substr(text.size() / 2));
        } else if (node) {
            node_out(text);
        } else {
            out(text);
        }
        return 0;
    }
    if (command == "echo") {
        std::string text;
        for (std::size_t i = 1; i < words.size(); ++i)
            text += (i > 1 ? " " : "") + words[i];
        if (!redirect) {
            out(text + "\n");
            return 0;
        }
        const Resolved where = resolve(target);
        if (where.real.filename() == "qvrw") {
            // A node cannot be made by the shell: without it the line fails.
            if (!fs::is_regular_file(where.real)) {
                err("sh: can't create " + target + ": Permission denied");
                return 1;
            }
            unplug_if_asked();
            const std::vector<std::string> numbers(words.begin() + 1, words.end());
            const auto answer = register_command(numbers);
            if (!answer) {
                // The node refuses the line and keeps what it held.
                err("sh: echo: write error: Invalid argument");
                return 1;
            }
            write_file(where.real, *answer);
            return 0;
        }
        if (!fs::is_directory(where.real.parent_path())) {
            err("sh: can't create " + target + ": No such file or directory");
            return 1;
        }
        write_file(where.real, text + "\n");
        return 0;
    }
    if (command == "regtool") {
        unplug_if_asked();
        const auto answer = register_command(std::vector<std::string>(words.begin() + 1, words.end()));
        if (!answer) {
            err("regtool: invalid command");
            return 1;
        }
        node_out(*answer);
        return 0;
    }
    if (command == "rm") {
        const Resolved where = resolve(arg);
        std::error_code error;
        if (!fs::is_regular_file(where.real) || !fs::remove(where.real, error)) {
            err("rm: " + arg + ": No such file or directory");
            return 1;
        }
        return 0;
    }
    if (command == "chmod") {
        const std::string name = words.size() > 2 ? words[2] : std::string();
        if (!fs::exists(resolve(name).real)) {
            err("chmod: " + name + ": No such file or directory");
            return 1;
        }
        return 0;
    }
    if (command == "getprop") {
        out((arg == "ro.product.cpu.abi" ? option("abi", "arm64-v8a") : std::string()) + "\n");
        return 0;
    }
    if (command == "ifconfig") {
        if (!fs::exists(g_state / "ifconfig")) {
            err("ifconfig: " + arg + ": No such device");
            return 1;
        }
        out(read_file(g_state / "ifconfig"));
        return 0;
    }
    if (command == "setenforce")
        return 0;  // nothing to print
    if (command == "exit")
        std::exit(0);
    err("sh: " + command + ": not found");
    return 127;
}

// The commands of a line joined by "&&" (outside quotes), each run only
// when the one before it succeeded. The line's status is that of the last
// command run.
int run_line(const std::string &line)
{
    std::vector<std::string> commands;
    std::string current;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '&' && i + 1 < line.size() && line[i + 1] == '&') {
            commands.push_back(current);
            current.clear();
            ++i;
            continue;
        }
        current += c;
    }
    commands.push_back(current);
    int status = 0;
    for (const std::string &command : commands) {
        status = run_command(command);
        if (status != 0)
            break;
    }
    g_status = status;
    return status;
}

// A device busy with something else, as on a busy machine: a line of the
// interactive shell whose first word, or the whole line, option
// "slow_shell" lists (separated by commas) runs slow_shell_ms milliseconds
// (300 unless set) late; the shell takes no further line meanwhile.
void pause_if_slow(const std::string &line)
{
    if (!option_lists("slow_shell", line.substr(0, line.find(' '))) && !option_lists("slow_shell", line))
        return;
    const long ms = std::strtol(option("slow_shell_ms", "300").c_str(), nullptr, 10);
    ::usleep(static_cast<useconds_t>(ms) * 1000);
}

int interactive_shell()
{
    write_file(g_state / "shell.pid", std::to_string(::getpid()) + "\n");
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        record("$ " + line);
        pause_if_slow(line);
        run_line(line);
    }
    return 0;
}

// ---------------------------------------------------------------- commands

int push(const std::string &local, const std::string &folder)
{
    if (!need_one_device())
        return 1;
    const std::string mode = option("push", "ok");
    if (!fs::is_regular_file(local)) {
        err("adb: error: cannot stat '" + local + "': No such file or directory");
        return 1;
    }
    const Resolved where = resolve(folder);
    if (mode == "fail" || !fs::is_directory(where.real)) {
        err("adb: error: failed to copy '" + local + "' to '" + folder + "': remote Permission denied");
        return 1;
    }
    const std::string bytes = read_file(local);
    const fs::path copy = where.real / fs::path(local).filename();
    if (mode == "kill") {
        // Half the file arrives, then the transfer dies.
        write_file(copy, bytes.substr(0, bytes.size() / 2));
        ::raise(SIGKILL);
    }
    write_file(copy, bytes);
    out(local + ": 1 file pushed, 0 skipped.\n");
    return 0;
}

int run(const std::vector<std::string> &args)
{
    if (args.empty()) {
        err("adb: usage: adb <command>");
        return 1;
    }
    const std::string &command = args[0];
    if (command == "devices") {
        if (fs::exists(g_state / "devices_output")) {
            out(read_file(g_state / "devices_output"));
            return 0;
        }
        std::string text = "List of devices attached\n";
        for (const Device &device : devices())
            text += device.serial + "\t" + device.state + "\n";
        out(text + "\n");
        return 0;
    }
    if (command == "root" || command == "remount" || command == "tcpip") {
        if (!need_one_device())
            return 1;
        if (command == "tcpip" && option("tcpip", "ok") == "fail") {
            err("error: closed");
            return 1;
        }
        if (command == "root")
            out("adbd is already running as root\n");
        else if (command == "remount")
            out("remount succeeded\n");
        else
            out("restarting in TCP mode port: " + (args.size() > 1 ? args[1] : std::string()) + "\n");
        return 0;
    }
    if (command == "disconnect") {
        std::vector<Device> list = devices();
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const Device &d) { return d.serial.find(':') != std::string::npos; }),
                   list.end());
        save_devices(list);
        out("disconnected everything\n");
        return 0;
    }
    if (command == "connect") {
        const std::string serial = args.size() > 1 ? args[1] : std::string();
        const std::string mode = option("connect", "ok");
        if (mode != "ok") {
            // adb of today ends such a connect with 1, older ones with 0.
            out("failed to connect to '" + serial + "': Connection refused\n");
            return mode == "refused_old" ? 0 : 1;
        }
        std::vector<Device> list = devices();
        const bool known = std::any_of(list.begin(), list.end(), [&](const Device &d) { return d.serial == serial; });
        if (!known) {
            list.push_back({serial, "device"});
            save_devices(list);
        }
        out((known ? "already connected to " : "connected to ") + serial + "\n");
        return 0;
    }
    if (command == "push") {
        if (args.size() != 3) {
            err("adb: usage: push LOCAL REMOTE");
            return 1;
        }
        return push(args[1], args[2]);
    }
    if (command == "shell") {
        if (!need_one_device())
            return 1;
        if (args.size() == 1)
            return interactive_shell();
        std::string line;
        for (std::size_t i = 1; i < args.size(); ++i)
            line += (i > 1 ? " " : "") + args[i];
        return run_line(line);
    }
    err("adb: unknown command " + command);
    return 1;
}

// The kind of an invocation as option "stall" names it: the command
// ("devices", "disconnect", "push" ...), "shell" for the interactive
// shell, and "shell <word>" for a single shell command ("shell getprop").
std::string kind_of(const std::vector<std::string> &args)
{
    if (args.empty())
        return std::string();
    if (args[0] == "shell" && args.size() > 1)
        return "shell " + args[1];
    return args[0];
}

// A program that starts slowly, as it does on a busy machine: an
// invocation of a kind that option "stall" lists (separated by commas)
// sleeps stall_ms milliseconds (800 unless set) before it does or records
// anything; every one of them, or the first stall_times of each kind. The
// adb link kills most commands after 500 ms, so such a command is killed
// before it reaches the device.
void stall_if_asked(const std::vector<std::string> &args)
{
    const std::string kind = kind_of(args);
    if (!option_lists("stall", kind))
        return;
    const long times = std::strtol(option("stall_times", "0").c_str(), nullptr, 10);
    if (times > 0) {
        std::string name = "stalled " + kind;
        std::replace(name.begin(), name.end(), ' ', '_');
        const fs::path count = g_state / name;
        const long done = std::strtol(read_file(count).c_str(), nullptr, 10);
        if (done >= times)
            return;
        write_file(count, std::to_string(done + 1));
    }
    const long ms = std::strtol(option("stall_ms", "800").c_str(), nullptr, 10);
    ::usleep(static_cast<useconds_t>(ms) * 1000);
}

}  // namespace

int main(int argc, char **argv)
{
    const char *state = std::getenv("QV_FAKE_ADB_STATE");
    if (state == nullptr || *state == '\0') {
        err("fake adb: QV_FAKE_ADB_STATE is not set");
        return 2;
    }
    g_state = state;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string line = "adb";
    for (const std::string &arg : args)
        line += " " + arg;
    if (args.size() >= 2 && args[0] == "-s") {
        g_serial = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    stall_if_asked(args);
    record(line);
    return run(args);
}
