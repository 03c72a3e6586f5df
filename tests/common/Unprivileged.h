#pragma once
// File modes as a user without privileges meets them. The superuser ignores
// modes, so for the scope its effective user and group become nobody's
// (65534), without supplementary groups, and the scratch folders are handed
// to nobody, whose modes then bind as an owner's do. Run by any other user,
// the scope changes nothing: that user owns the scratch folders and is bound
// already. Held() is false where no user can be made to meet the modes (wine
// maps every file to the one Linux user it runs as).
#include <filesystem>
#include <initializer_list>

#ifdef _WIN32
namespace k4::test {

class Unprivileged {
public:
    explicit Unprivileged(std::initializer_list<std::filesystem::path>) {}
    bool Held() const { return false; }
};

} // namespace k4::test
#else
#include <grp.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace k4::test {

class Unprivileged {
public:
    explicit Unprivileged(std::initializer_list<std::filesystem::path> scratch)
    {
        if (::geteuid() != 0)
            return;
        for (const std::filesystem::path& folder : scratch)
            HandOver(folder);
        groups_.resize(static_cast<std::size_t>(::getgroups(0, nullptr)));
        if (::getgroups(static_cast<int>(groups_.size()), groups_.data()) < 0 || ::setgroups(0, nullptr) != 0 ||
            ::setegid(Nobody) != 0 || ::seteuid(Nobody) != 0)
            throw std::runtime_error("cannot act as the user nobody");
        dropped_ = true;
    }
    ~Unprivileged()
    {
        if (!dropped_)
            return;
        // Back to the superuser: its saved user id allows it.
        if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(groups_.size(), groups_.data()) != 0)
            std::terminate();
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;
    bool Held() const { return true; }

private:
    static constexpr uid_t Nobody = 65534;

    static void HandOver(const std::filesystem::path& scratch)
    {
        // No link is followed: only the scratch folder's own entries change hands.
        if (::lchown(scratch.c_str(), Nobody, Nobody) != 0)
            throw std::runtime_error("cannot hand the scratch folder to nobody");
        for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch))
            if (::lchown(entry.path().c_str(), Nobody, Nobody) != 0)
                throw std::runtime_error("cannot hand " + entry.path().string() + " to nobody");
    }

    bool dropped_ = false;
    std::vector<gid_t> groups_;
};

} // namespace k4::test
#endif
