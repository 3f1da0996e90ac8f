#include "views/plain_progress.h"

#include <algorithm>
#include <cinttypes>
#include <utility>

#include "shown_text.h"
#include "views/plain_words.h"
#include "views/status_watch.h"

namespace zarvane {

bool ParseAnnouncement(const std::string& text, AnnouncedFile& file) {
    auto parsed = zv::ParseFileAnnouncement(text);
    if (parsed) file = std::move(*parsed);
    return parsed.has_value();
}

bool ParseBlockLine(const std::string& line, const AnnouncedFile& file, FileProgress& progress) {
    auto parsed = zv::ParseBlockLine(line);
    if (!parsed) return false;
    progress.name = file.name;
    progress.size = file.size;
    progress.done = std::clamp<int64_t>(parsed->bytes, 0, file.size);
    // Blocks are of one size but for a shorter last one.
    int64_t blockSize = file.blocks != 0 ? (file.size + file.blocks - 1) / file.blocks : 0;
    progress.answered = std::max<int64_t>(0, progress.done - std::max(parsed->unanswered.value_or(0), 0) * blockSize);
    return true;
}

std::string BytesLine(const char* label, const FileProgress& progress, uint64_t bytesPerSecond,
                      std::chrono::seconds stalledFor) {
    char text[160];
    int n = std::snprintf(text, sizeof text, "%s:%10" PRId64 "/%10" PRId64, label, progress.answered, progress.size);
    std::string line(text, static_cast<size_t>(std::max(n, 0)));
    if (stalledFor.count() > 0) return line + "   stalled, " + std::to_string(stalledFor.count()) + " s without data";
    // No rate yet: nothing rather than a rate of 0 beside moving bytes.
    if (bytesPerSecond == 0) return line;
    // Bytes count as done once the receiver has answered for them: what a
    // sender has merely queued may wait seconds on a slow line.
    int64_t left = progress.size - progress.answered;
    int64_t seconds = left / static_cast<int64_t>(bytesPerSecond);
    if (seconds > 99 * 3600 + 59 * 60 + 59) seconds = 99 * 3600 + 59 * 60 + 59;
    char eta[16];
    if (seconds < 3600) {
        std::snprintf(eta, sizeof eta, "%02d:%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
    } else {
        std::snprintf(eta, sizeof eta, "%d:%02d:%02d", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    }
    std::snprintf(text, sizeof text, "   BPS:%-9" PRIu64 " ETA %s", bytesPerSecond, eta);
    return line + text;
}

namespace {

// What the module says when a frame came damaged or made no sense.
bool IsDamageReport(const std::string& text) {
    unsigned number = 0;
    return text.rfind("Bad ", 0) == 0 || text.rfind("RxBuf Overflow", 0) == 0 ||
           std::sscanf(text.c_str(), "Error %u:", &number) == 1;
}

// "0 files received." at the start of a send says nothing.
bool SaysNothing(const std::string& text) { return text == "0 files received." || text == "0 files transmitted."; }

// The first few damaged frames of each second are shown as the module
// reports them; a peer that sends nothing but noise makes hundreds.
constexpr int kDamageShownEachSecond = 3;

// The status window's line that says whether a file cut short is kept.
constexpr int kKeepAbortedControl = zv::status_control::kKeepPartial;

}  // namespace

PlainProgress::PlainProgress(std::FILE* out, bool progress, bool inPlace, int columns)
    : lines_(out, inPlace, columns), progress_(progress) {}

void PlainProgress::Show(plat::HWND host, Clock::time_point now) {
    auto every = lines_.inPlace() ? std::chrono::milliseconds(200) : std::chrono::milliseconds(1000);
    bool timeForBytes = now - last_ >= every;
    if (timeForBytes) last_ = now;
    for (plat::HWND window : plat::GetOwnedWindows(host)) {
        if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) {
            ForgetStatusTexts(window);
            windows_.push_back(window);
        }
        // A file's line first: what is set on the others when the watch
        // begins belongs to the file it names.
        for (Direction* direction : {&sending_, &receiving_}) {
            for (int id : {direction->fileId, direction->messageId, direction->progressId})
                WatchStatusText(plat::GetDlgItem(window, id));
        }
        if (plat::HWND kept = plat::GetDlgItem(window, kKeepAbortedControl)) keptText_ = plat::GetWindowText(kept);
    }
    TakeAll(now);
    Draw(sending_, now, timeForBytes);
    Draw(receiving_, now, timeForBytes);
    if (now - damageSecond_ >= std::chrono::seconds(1)) {
        SumUpDamage(false);
        damageSecond_ = now;
        damageShown_ = 0;
    }
}

void PlainProgress::Finish() {
    if (finished_) return;
    finished_ = true;
    // What the module said as its window went.
    TakeAll(Clock::now());
    SumUpDamage(true);
    // The last figures, had they come between two draws.
    for (Direction* direction : {&sending_, &receiving_}) {
        if (lines_.inPlace() && !direction->latest.empty() && !aborted_) lines_.Set(direction->slot, direction->latest);
    }
    lines_.Leave();
}

void PlainProgress::SumUpDamage(bool atEnd) {
    if (damageHidden_ == 0) return;
    bool nothingHeard = !sending_.announced && !receiving_.announced;
    if (nothingHeard) {
        lines_.Print(std::to_string(damageTotal_) + " damaged frames, the remote is not speaking Zarvane?");
    } else {
        lines_.Print(std::to_string(damageHidden_) + (atEnd ? " more damaged frames" : " more damaged frames in a second"));
    }
    damageHidden_ = 0;
}

void PlainProgress::TakeAll(Clock::time_point now) {
    size_t dropped = 0;
    for (plat::HWND window : windows_) {
        for (StatusText& taken : TakeStatusTexts(window, dropped)) {
            for (Direction* direction : {&sending_, &receiving_}) {
                if (taken.control == direction->fileId || taken.control == direction->messageId ||
                    taken.control == direction->progressId)
                    Take(taken.text, *direction, taken.control, now);
            }
        }
    }
    // Windows gone are not looked at again (their handles may come back).
    std::erase_if(windows_, [](plat::HWND window) { return !plat::IsWindow(window); });
    // Past a screenful in one look they are the noise of a damaged line.
    damageTotal_ += static_cast<int>(dropped);
    damageHidden_ += static_cast<int>(dropped);
}

// One text the module set on one of the direction's lines, in its turn.
void PlainProgress::Take(const std::string& text, Direction& direction, int control, Clock::time_point now) {
    AnnouncedFile file;
    if (control == direction.fileId && ParseAnnouncement(text, file)) {
        Announce(direction, file, now);
    } else if (control == direction.progressId && IsProgressText(text)) {
        Figures(direction, text, now);
    } else {
        Report(direction, text, now);
    }
}

void PlainProgress::Announce(Direction& direction, const AnnouncedFile& file, Clock::time_point now) {
    direction.file = file;
    direction.announced = true;
    direction.fileDone = false;
    direction.progress = {file.name, file.size, 0, 0};
    direction.meter = RateMeter{};
    direction.fileStart = now;
    direction.startDone = 0;
    direction.latest.clear();
    direction.shown.clear();
    if (lines_.inPlace()) lines_.Set(direction.slot, "");
    if (progress_) lines_.Print(std::string(direction.verb) + ": " + ShownText(file.name));
}

void PlainProgress::Figures(Direction& direction, const std::string& line, Clock::time_point now) {
    if (!direction.announced || direction.fileDone) return;
    FileProgress progress;
    if (!ParseBlockLine(line, direction.file, progress)) return;
    if (!direction.meter.started()) {
        direction.meter.Start(now, progress.answered);
        direction.fileStart = now;
        direction.startDone = progress.answered;
    } else {
        direction.meter.Note(now, progress.answered);
        if (progress.done != direction.progress.done) direction.meter.Moved(now);
    }
    direction.progress = std::move(progress);
}

void PlainProgress::Report(Direction& direction, std::string text, Clock::time_point now) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.empty() || SaysNothing(text)) return;
    if (IsDamageReport(text)) {
        ++damageTotal_;
        if (damageShown_ >= kDamageShownEachSecond) {
            ++damageHidden_;
            return;
        }
        ++damageShown_;
    }
    if (text == direction.noted) return;
    direction.noted = text;
    // The module times a file in 55 ms ticks into 16 bits: its "File 1
    // sent OK, 9999 cps" is the host's to say, from its own clock.
    int number = 0;
    unsigned cps = 0;
    int end = 0;
    char verb[9] = {};
    if (std::sscanf(text.c_str(), "File %d %8s OK, %u cps%n", &number, verb, &cps, &end) == 3 && end > 0) {
        auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - direction.fileStart).count();
        int64_t moved = direction.file.size - direction.startDone;
        // A file that came and went within one look has no rate to tell.
        std::string rate;
        if (direction.meter.started() && !direction.fileDone && micros > 0 && moved > 0)
            rate = ", " + std::to_string(static_cast<uint64_t>(moved) * 1000000 / static_cast<uint64_t>(micros)) + " cps";
        text = "File " + std::to_string(number) + " " + verb + " OK" + rate + text.substr(static_cast<size_t>(end));
        // The file is done: this line says so, its progress line goes.
        direction.fileDone = true;
        direction.latest.clear();
        direction.shown.clear();
        if (lines_.inPlace()) lines_.Set(direction.slot, "");
    } else if (text == "Transfer aborted!") {
        // Nothing moves after this: figures drawn on would say otherwise.
        aborted_ = true;
        for (Direction* each : {&sending_, &receiving_}) {
            each->latest.clear();
            if (lines_.inPlace()) lines_.Set(each->slot, "");
        }
    } else {
        ReportContext context;
        context.sending = &direction == &sending_;
        if (direction.announced) {
            context.file = direction.file.name;
            context.blocks = direction.file.blocks;
        }
        if (keptText_ == "ON") context.kept = ReportContext::Kept::Kept;
        else if (keptText_ == "OFF") context.kept = ReportContext::Kept::Deleted;
        text = InPlainWords(text, context);
    }
    lines_.Print(ShownText(text));
}

void PlainProgress::Draw(Direction& direction, Clock::time_point now, bool timeForBytes) {
    if (!progress_ || aborted_ || !direction.announced || direction.fileDone || !direction.meter.started()) return;
    std::chrono::seconds stalled{0};
    if (direction.meter.Stalled(now)) {
        stalled = direction.meter.Silent(now);
        // To a log, a line at the start of a stall and then every ten
        // seconds of it, not one a second.
        if (!lines_.inPlace() && stalled >= std::chrono::seconds(10)) stalled -= stalled % 10;
    }
    direction.latest = BytesLine(direction.label, direction.progress, direction.meter.Rate(), stalled);
    if (!timeForBytes) return;
    if (lines_.inPlace()) {
        // Drawn again when the terminal's width changed, too.
        lines_.Set(direction.slot, direction.latest);
        return;
    }
    // To a log, a line only when its figures moved.
    if (direction.latest == direction.shown) return;
    direction.shown = direction.latest;
    lines_.Set(direction.slot, direction.latest);
}

}  // namespace zarvane
