/*
 * Turns the arguments into an Options value, or into an exit code when parsing ends the run early.
 * CLI11 checks each text and stores the results in locals of ParseCommandLine; only then are the
 * per-direction values resolved and converted into the settings for ab and ba. Endpoint and noise
 * texts are parsed twice: once by a check that keeps only the error message, and once more to fill
 * the settings. Whether an option was given is decided by its count in the CLI::App, not by its
 * value, so the app must live until the last setting is filled in.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <random>

namespace zvlinesim {

namespace {

// Upper limit for a burst in ParseNoiseLength; the message in NoiseLengthProblem spells out the
// same number and has to change with it.
constexpr uint32_t kLongestBurst = 65536;

// Limits and defaults stated here, such as 1 MiB, port 0 and the exit statuses, are plain text:
// nothing ties them to the code, so a change there needs one here.
const char* kFooter = R"(Endpoints (--a, --b):
  exec:COMMAND         runs COMMAND through /bin/sh -c; its stdin/stdout is the line,
                       its stderr is ours; it runs in a process group of its own (in
                       the background of a terminal: it may write there, not read)
  pty                  makes a pty pair in raw mode for a program that opens a device;
                       its slave path is published (see --pty-paths)
  tcp:HOST:PORT        connects at start
  listen:[HOST:]PORT   accepts one connection; HOST defaults to 127.0.0.1, PORT 0 picks
                       a free port; the address is published (see --pty-paths)

The line: bytes take 10 bit times each; faults follow --seed and the byte stream, so
the same seed and the same bytes give the same faults (noise given per second follows
the clock instead). Each line option also comes per direction: --NAME-ab for A to B,
--NAME-ba for B to A; those win over --NAME. A line with a rate holds its sender once
--buffer bytes wait to go out (a command's output then goes through the smallest pipe
there is), as a serial port does; at most 1 MiB waits in each direction: a receiver
that does not read holds its sender, as hardware flow control would.

The end: when a sender closes its output, what is on the line is delivered, then the
receiver gets end of file (a pty is hung up instead, once the other end has ended
altogether: commands exited, connections closed). When a carrier drops (--drop-after),
at --timeout and on SIGINT/SIGTERM/SIGHUP, both ends are closed at once, like a modem
hanging up. The run ends when both ends have ended and every command has exited.

Exit status: 0 when every exec: command exited 0 (or there was none); else A's
command's status if not 0, else B's (128+N for a command killed by signal N);
2 for a bad command line; 3 when an endpoint cannot be set up or the simulator fails;
124 after --timeout (the commands' process groups get SIGKILL); 128+N when stopped
by signal N (the commands' process groups get SIGTERM, and SIGKILL on a second
signal).

Report (--report FILE): key=value lines, in this order:
  seed, elapsed_seconds, end (finished, carrier-lost, timeout, signal or error),
  exit_status; then for ab (A to B) and ba (B to A): bytes_in (sent into the line),
  bytes_out (delivered), bytes_discarded (never delivered: receiver gone or line hung
  up), bytes_overrun (lost at a slow receiving end), bit_errors, bytes_lost,
  noise_bursts, noise_bytes, carrier_lost (0 or 1);
  then for a and b: endpoint (exec, pty, tcp or listen), address (pty and listen),
  exit_status and signal (exec, once exited; signal 0 when not killed by one).
  bytes_in - bytes_lost - bytes_overrun + noise_bytes = bytes_out + bytes_discarded.)";

// One line option, given for both directions and perhaps for each alone.
template <typename T>
struct PerDirection {
    // Aggregate initialization fills both, ab and ba in this order. Left out, numbers start at 0,
    // which for latency, bit errors and loss means a clean line.
    T both{};
    T ab{};
    T ba{};
    // Null until the options are registered, and owned by the CLI::App; For() dereferences them,
    // so it may be called only after registration and while the app exists.
    CLI::Option* abOption = nullptr;
    CLI::Option* baOption = nullptr;

    // Goes by whether the one-way option was given, so a one-way value equal to the default still
    // wins. With --latency 50 --latency-ab 0, For(true) gives 0 and For(false) gives 50.
    const T& For(bool aToB) const {
        CLI::Option* own = aToB ? abOption : baOption;
        return own->count() > 0 ? (aToB ? ab : ba) : both;
    }
};

// Registers --NAME, --NAME-ab and --NAME-ba with the same check. CLI11 keeps references to the
// fields of values and writes them during parse(), so values must stay in place until then.
template <typename T>
void AddLineOption(CLI::App& app, const std::string& name, const std::string& type, PerDirection<T>& values,
                   const std::string& help, CLI::Validator check) {
    // The type name says what the check wants; its own description would
    // only repeat it.
    check.description("");
    // The default shown in the help is read from values.both at this moment, so it has to be set
    // before the call.
    app.add_option("--" + name, values.both, help)
        ->check(check)
        ->type_name(type)
        ->capture_default_str()
        ->group("Line");
    // The one-way forms are explained once in the footer instead of twice
    // per option.
    values.abOption = app.add_option("--" + name + "-ab", values.ab)->check(check)->group("");
    // An empty group name keeps an option out of the help while it still parses.
    values.baOption = app.add_option("--" + name + "-ba", values.ba)->check(check)->group("");
}

// A check made of a parser: problem() says what is wrong with the text, or
// nothing.
CLI::Validator Check(std::string (*problem)(const std::string& text)) {
    // CLI11 takes an empty string as "valid" and anything else as the error to show. It would let
    // a validator rewrite the text, but problem() gets it as const, so it arrives unchanged.
    return CLI::Validator([problem](std::string& text) { return problem(text); }, "");
}

// Only the message counts here, the parsed endpoint is dropped; an empty error is what lets the
// text pass.
std::string EndpointProblem(const std::string& text) {
    std::string error;
    ParseEndpointSpec(text, error);
    return error;
}

// Parses into a throwaway NoiseSettings, so the check and the later conversion follow the same
// rules.
std::string NoiseRateProblem(const std::string& text) {
    NoiseSettings noise;
    return ParseNoiseRate(text, noise) ? "" : "noise wants bursts per byte (a number from 0 to 1) or RATE/s";
}

std::string NoiseLengthProblem(const std::string& text) {
    NoiseSettings noise;
    return ParseNoiseLength(text, noise) ? "" : "noise length wants MIN or MIN-MAX, from 1 to 65536 bytes";
}

// The whole text must be a number: "0.5x" fails because parsing stops before the end. from_chars
// also accepts "inf" and "nan", which isfinite turns away. On failure value may already have been
// changed.
bool ParseNumber(std::string_view text, double& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// Digits only: a sign or a space fails, and so does 4294967296, which does not fit in 32 bits.
bool ParseCount(std::string_view text, uint32_t& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Rounds to the nearest nanosecond: 0.5 ms becomes 500000. The largest latency accepted, 3600e3
// ms, gives 3.6e12 and fits easily in 64 bits.
std::chrono::nanoseconds Milliseconds(double ms) {
    return std::chrono::nanoseconds(static_cast<int64_t>(std::llround(ms * 1e6)));
}

}  // namespace

bool ParseNoiseRate(std::string_view text, NoiseSettings& noise) {
    // The suffix decides the unit and must come off before ParseNumber, which refuses trailing
    // text.
    bool perSecond = text.ends_with("/s");
    if (perSecond) text.remove_suffix(2);
    double rate = 0;
    // Only a chance per byte is capped at 1: "2/s" is two bursts a second, while "2" is refused.
    // noise is left untouched on failure.
    if (!ParseNumber(text, rate) || rate < 0 || (!perSecond && rate > 1)) return false;
    noise.rate = rate;
    noise.perSecond = perSecond;
    return true;
}

bool ParseNoiseLength(std::string_view text, NoiseSettings& noise) {
    size_t dash = text.find('-');
    uint32_t low = 0, high = 0;
    // Without a dash, substr(0, npos) is the whole text, so "8" means 8 to 8. A leading dash
    // leaves an empty first part and fails.
    if (!ParseCount(text.substr(0, dash), low)) return false;
    high = low;
    if (dash != std::string_view::npos && !ParseCount(text.substr(dash + 1), high)) return false;
    // Refuses "0", "16-1" and "1-65537"; noise is written only once both ends have passed.
    if (low < 1 || high < low || high > kLongestBurst) return false;
    noise.minLength = low;
    noise.maxLength = high;
    return true;
}

// Returns nothing when the run should stop at once, with exitCode set; on success exitCode is not
// touched.
std::optional<Options> ParseCommandLine(int argc, char** argv, int& exitCode) {
    CLI::App app{"zvlinesim: joins two endpoints through a simulated full-duplex serial line with a rate, "
                 "latency and seeded faults, and reports what it carried"};
    app.footer(kFooter);
    app.get_formatter()->column_width(34);

    std::string a, b;
    app.add_option("--a", a, "endpoint A")->required()->check(Check(EndpointProblem))->type_name("ENDPOINT");
    app.add_option("--b", b, "endpoint B")->required()->check(Check(EndpointProblem))->type_name("ENDPOINT");

    // Only the first value of each serves as the default: For() reads the other two only after
    // their own option has overwritten them.
    PerDirection<uint64_t> rate{115200, 115200, 115200};
    PerDirection<double> latency, ber, loss;
    PerDirection<std::string> noise{"0", "0", "0"}, noiseLength{"1-16", "1-16", "1-16"};
    PerDirection<uint64_t> dropAfter;
    PerDirection<uint64_t> sendBuffer;
    PerDirection<double> receiverShare{1, 1, 1};
    PerDirection<uint64_t> receiveBuffer;
    AddLineOption(app, "rate", "BPS", rate, "line speed in bits per second, 10 bits a byte; 0 = unlimited",
                  CLI::Range(uint64_t{0}, uint64_t{1'000'000'000}));
    AddLineOption(app, "latency", "MS", latency, "one-way delay in milliseconds", CLI::Range(0.0, 3600e3));
    AddLineOption(app, "ber", "P", ber, "bit error rate: the chance that a data bit arrives flipped",
                  CLI::Range(0.0, 1.0));
    AddLineOption(app, "loss", "P", loss, "the chance that a byte is lost", CLI::Range(0.0, 1.0));
    AddLineOption(app, "noise", "RATE[/s]", noise,
                  "noise bursts of random bytes: the chance of one after each byte sent, or RATE/s a second",
                  Check(NoiseRateProblem));
    AddLineOption(app, "noise-length", "MIN[-MAX]", noiseLength,
                  "bytes in a noise burst, chosen evenly from MIN to MAX", Check(NoiseLengthProblem));
    // 0 is passed on as it is; the choice between 4096 and no limit is not made here.
    AddLineOption(app, "buffer", "BYTES", sendBuffer,
                  "bytes waiting to go out that the line takes before it holds the sender, as a serial "
                  "port's transmit buffer; 0 = 4096 on a line with a rate, no limit on an unlimited one",
                  CLI::Range(uint64_t{0}, uint64_t{1} << 20));
    AddLineOption(app, "receiver-share", "P", receiverShare,
                  "the receiving end takes bytes at only this share of the line rate and loses what arrives "
                  "while its buffer is full (an overrun); 1 = it keeps up",
                  CLI::Range(0.001, 1.0));
    AddLineOption(app, "receive-buffer", "BYTES", receiveBuffer,
                  "bytes the slow receiving end (--receiver-share) holds; 0 = 4096, a tty's",
                  CLI::Range(uint64_t{0}, uint64_t{1} << 20));
    // Registered without AddLineOption because there is no default to show: not given has to stay
    // distinct from any number.
    app.add_option("--drop-after", dropAfter.both,
                   "the carrier drops once N bytes have been delivered one way (with -ab/-ba: that way): "
                   "both ends are closed")
        ->type_name("N")
        ->group("Line");
    dropAfter.abOption = app.add_option("--drop-after-ab", dropAfter.ab)->group("");
    dropAfter.baOption = app.add_option("--drop-after-ba", dropAfter.ba)->group("");
    // PerDirection keeps no pointer to the two-way option, so it is looked up for the count test
    // below.
    auto* dropBoth = app.get_option("--drop-after");

    uint64_t seed = 0;
    auto* seedOption =
        app.add_option("--seed", seed, "seed of the faults; without it one is picked and reported")
            ->type_name("N")
            ->group("Line");
    // 0 stands for no timeout; the check starts at 1e-3, so it can't be given by hand.
    double timeout = 0;
    app.add_option("--timeout", timeout, "give up after SEC seconds: kill the commands and exit 124")
        ->check(CLI::Range(1e-3, 1e8).description(""))
        ->type_name("SEC");
    Options options;
    app.add_option("--report", options.reportPath, "write the report (key=value lines) to FILE")
        ->type_name("FILE");
    app.add_option("--pty-paths", options.addressesPath,
                   "write 'a=PATH' / 'b=HOST:PORT' lines for pty and listen endpoints to FILE (written whole "
                   "once all are ready) instead of stdout")
        ->type_name("FILE");
    app.add_flag("--quiet", options.quiet, "no summary on stderr");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help also arrives as a ParseError. exit() prints the help or the error and returns 0
        // only when nothing was wrong; CLI11's various error codes all become 2, as the footer
        // promises.
        exitCode = app.exit(e) == 0 ? 0 : 2;
        return std::nullopt;
    }

    std::string error;
    // Dereferenced without a test: both options are required, and EndpointProblem has already
    // accepted these same texts.
    options.a = *ParseEndpointSpec(a, error);
    options.b = *ParseEndpointSpec(b, error);
    for (bool aToB : {true, false}) {
        DirectionSettings& d = aToB ? options.run.ab : options.run.ba;
        d.bitsPerSecond = rate.For(aToB);
        d.latency = Milliseconds(latency.For(aToB));
        d.bitErrorRate = ber.For(aToB);
        d.lossRate = loss.For(aToB);
        d.sendBuffer = sendBuffer.For(aToB);
        d.receiverShare = receiverShare.For(aToB);
        d.receiveBuffer = receiveBuffer.For(aToB);
        // The results can be ignored because the checks passed the same texts, and the defaults
        // "0" and "1-16" parse as well. Each call fills its own fields of d.noise.
        ParseNoiseRate(noise.For(aToB), d.noise);
        ParseNoiseLength(noiseLength.For(aToB), d.noise);
        CLI::Option* own = aToB ? dropAfter.abOption : dropAfter.baOption;
        // Set only when asked for: with just --drop-after-ab 5000, ab gets 5000 and ba keeps its
        // initial state.
        if (own->count() > 0 || dropBoth->count() > 0) d.dropAfter = dropAfter.For(aToB);
    }
    // Going by the count lets --seed 0 be a real seed. A picked seed is stored like a given one,
    // so the run can be repeated from the report.
    options.run.seed = seedOption->count() > 0 ? seed : std::random_device{}();
    // The upper bound of 1e8 seconds makes 1e17 nanoseconds, within the range of int64_t.
    if (timeout > 0) options.run.timeout = std::chrono::nanoseconds(static_cast<int64_t>(timeout * 1e9));
    return options;
}

}  // namespace zvlinesim
