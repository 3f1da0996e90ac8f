/*
 * Turns a relative path sent by the remote into a place below the receive directory.
 * TreeComponents splits and checks the path, and its components then go to PlaceTreeFile for a
 * file or MakeTreeDirectory for a directory. Both note the directories they had to make in the
 * module's ownDirectories list. ApplyDirectoryModes uses that list up and empties it, so it
 * belongs after the last entry.
 */
#include "transfer/tree_entry.h"

#include <algorithm>
#include <utility>

#include "host/module.h"
#include "platform/beneath.h"
#include "platform/file_error.h"
#include "protocol/names_frame.h"
#include "transfer/name_checks.h"
#include "transfer/receiver.h"

namespace zv {

std::optional<std::vector<std::string>> TreeComponents(const Module& m, const std::string& path, std::string& why) {
    std::vector<std::string> components = plat::RelativeComponents(path);
    if (components.empty()) {
        why = "not a plain relative path";
        return std::nullopt;
    }
    for (const std::string& component : components) {
        const NameFault fault = CheckName(component);
        if (fault == NameFault::LeadingDot) {
            if (m.options().HiddenFiles) continue;
            why = "a hidden name (--hidden takes them)";
            return std::nullopt;
        }
        if (fault != NameFault::None) {
            why = std::string("a name that cannot be taken (") + NameFaultText(fault) + ")";
            return std::nullopt;
        }
    }
    return components;
}

namespace {

// Remembers the directories a walk made: they are this transfer's own.
void NoteMade(Module& m, const std::vector<std::string>& components, const std::vector<plat::MadeDirectory>& made) {
    // A step's depth counts leading components: for a/b/c, depth 2 records a/b. The mode stays
    // unset until an entry for that directory brings one.
    for (const plat::MadeDirectory& step : made) {
        std::vector<std::string> path(components.begin(), components.begin() + static_cast<std::ptrdiff_t>(step.depth));
        m.receive.ownDirectories.push_back({std::move(path), step.identity, std::nullopt});
    }
}

}  // namespace

std::optional<IncomingSpot> PlaceTreeFile(Module& m, const std::vector<std::string>& components, std::string& why) {
    const std::string& base = m.options().ReceiveDirectory;
    // Needs at least one component, which TreeComponents ensures; a lone file name leaves no
    // parents.
    std::vector<std::string> parents(components.begin(), components.end() - 1);
    std::vector<plat::MadeDirectory> made;
    plat::HFILE directory = plat::OpenDirectoryBeneath(base, parents, true, 0777, made);
    // Noted before the result is checked, so directories made by a walk that then failed are
    // recorded too.
    NoteMade(m, parents, made);
    if (directory <= 0) {
        why = plat::LastFileError();
        return std::nullopt;
    }
    // The open directory handle goes to the spot and is not closed here.
    return IncomingSpot(directory, components.back(), JoinPath(base, components));
}

bool MakeTreeDirectory(Module& m, const std::vector<std::string>& components, uint32_t mode, std::string& why) {
    std::vector<plat::MadeDirectory> made;
    plat::HFILE directory = plat::OpenDirectoryBeneath(m.options().ReceiveDirectory, components, true, 0777, made);
    NoteMade(m, components, made);
    if (directory <= 0) {
        why = plat::LastFileError();
        return false;
    }
    std::optional<plat::FileIdentity> identity = plat::IdentityOf(directory);
    plat::_lclose(directory);
    // Matching by identity also finds a directory made earlier as some file's parent; one that was
    // already there matches nothing. With umask 022, mode 0575 becomes 0555, then 0755.
    for (ReceiveRecord::OwnDirectory& own : m.receive.ownDirectories) {
        // Permission bits only, within the umask, and the owner keeps
        // every right to it: the rest of the tree may still come into it.
        if (identity && own.identity == *identity) own.mode = ((mode & 0777) & ~plat::CurrentUmask()) | 0700;
    }
    return true;
}

void ApplyDirectoryModes(Module& m) {
    std::vector<ReceiveRecord::OwnDirectory>& own = m.receive.ownDirectories;
    // Size is the number of components, so a/b comes before a.
    std::stable_sort(own.begin(), own.end(), [](const auto& a, const auto& b) { return a.path.size() > b.path.size(); });
    for (const ReceiveRecord::OwnDirectory& directory : own) {
        // Made only on the way to another entry: it keeps the mode it was created with.
        if (!directory.mode) continue;
        plat::HFILE handle = plat::OpenDirectoryBeneath(m.options().ReceiveDirectory, directory.path, false);
        if (handle <= 0) continue;
        if (plat::IdentityOf(handle) == directory.identity) plat::SetModeOf(handle, *directory.mode);
        plat::_lclose(handle);
    }
    own.clear();
}

}  // namespace zv
