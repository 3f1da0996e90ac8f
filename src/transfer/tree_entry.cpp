#include "transfer/tree_entry.h"

#include <utility>

#include "host/module.h"
#include "platform/beneath.h"
#include "platform/file_error.h"
#include "protocol/names_frame.h"
#include "transfer/name_checks.h"

namespace zv {

namespace {

std::string Join(const std::string& base, const std::vector<std::string>& components) {
    std::string path = base;
    for (const std::string& component : components) {
        if (!path.empty() && path.back() != '/') path += '/';
        path += component;
    }
    return path;
}

}  // namespace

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

TreeSpot::TreeSpot(plat::HFILE directory, std::string leaf, std::string shown)
    : directory_(directory), leaf_(std::move(leaf)), shown_(std::move(shown)) {}

TreeSpot::TreeSpot(TreeSpot&& other) noexcept
    : directory_(std::exchange(other.directory_, plat::HFILE_ERROR)),
      leaf_(std::move(other.leaf_)),
      shown_(std::move(other.shown_)) {}

TreeSpot& TreeSpot::operator=(TreeSpot&& other) noexcept {
    if (this != &other) {
        if (directory_ > 0) plat::_lclose(directory_);
        directory_ = std::exchange(other.directory_, plat::HFILE_ERROR);
        leaf_ = std::move(other.leaf_);
        shown_ = std::move(other.shown_);
    }
    return *this;
}

TreeSpot::~TreeSpot() {
    if (directory_ > 0) plat::_lclose(directory_);
}

std::optional<TreeSpot> PlaceTreeFile(const Module& m, const std::vector<std::string>& components, std::string& why) {
    const std::string& base = m.options().ReceiveDirectory;
    std::vector<std::string> parents(components.begin(), components.end() - 1);
    plat::HFILE directory = plat::OpenDirectoryBeneath(base, parents, true);
    if (directory <= 0) {
        why = plat::LastFileError();
        return std::nullopt;
    }
    return TreeSpot(directory, components.back(), Join(base, components));
}

bool MakeTreeDirectory(const Module& m, const std::vector<std::string>& components, uint32_t mode, std::string& why) {
    plat::HFILE directory = plat::OpenDirectoryBeneath(m.options().ReceiveDirectory, components, true);
    if (directory <= 0) {
        why = plat::LastFileError();
        return false;
    }
    // Permission bits only: a remote sets no setuid, setgid or sticky bit.
    bool done = plat::SetModeOf(directory, mode & 0777);
    if (!done) why = plat::LastFileError();
    plat::_lclose(directory);
    return done;
}

}  // namespace zv
