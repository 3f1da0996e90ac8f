// One end of the simulated line as the operating system sees it: the pipes
// of a command, a pty master, or a TCP socket. All descriptors the simulator
// uses are non-blocking.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "endpoint_spec.h"

namespace zvlinesim {

class Endpoint {
public:
    // Sets the endpoint up: starts the command, makes the pty, connects or
    // starts listening. Null with error set when that fails. smallOutput
    // gives a command's output the smallest pipe there is, so a command that
    // writes far ahead of a slow line is held at once, as by a serial port.
    static std::unique_ptr<Endpoint> Open(const EndpointSpec& spec, bool smallOutput, std::string& error);
    ~Endpoint();
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    EndpointSpec::Kind kind() const { return kind_; }
    // Where a program finds this end: the pty slave's path or the listening
    // address; empty for the others.
    const std::string& address() const { return address_; }

    // Descriptor to read what the program sends, or -1.
    int readFd() const { return readFd_; }
    // Descriptor to write what the program receives, or -1.
    int writeFd() const { return writeFd_; }
    // The listening socket while the connection is still awaited, or -1.
    int listenFd() const { return listenFd_; }
    // Takes the awaited connection if it has come; false on a real failure.
    bool AcceptConnection(std::string& error);

    // The program gets end of file: nothing more will come. A pty cannot
    // say that without hanging up.
    void EndInput();
    // Stops reading from the program, after it sent end of file.
    void EndOutput();
    // The carrier drops: everything of this end is closed.
    void HangUp();
    // Bytes written to a pty that its program has not read yet.
    size_t UnreadInput() const;

    // The command's process, or -1 when this end has none. It leads a
    // process group of its own.
    pid_t child() const { return child_; }
    // The command's exit status as a shell reports it (128 + signal when a
    // signal ended it), once it has exited.
    std::optional<int> exitStatus() const { return exitStatus_; }
    // The signal that ended the command, 0 when it exited on its own.
    int exitSignal() const { return exitSignal_; }
    // Records the status waitpid() reported for the child.
    void ChildEnded(int waitStatus);

private:
    explicit Endpoint(EndpointSpec::Kind kind) : kind_(kind) {}
    bool Spawn(const std::string& command, bool smallOutput, std::string& error);
    bool MakePty(std::string& error);
    bool Connect(const std::string& host, const std::string& port, std::string& error);
    bool Listen(const std::string& host, const std::string& port, std::string& error);
    void CloseRead();
    void CloseWrite();

    EndpointSpec::Kind kind_;
    std::string address_;
    int readFd_ = -1;
    int writeFd_ = -1;           // the same descriptor as readFd_ for ptys and sockets
    int listenFd_ = -1;
    int slaveFd_ = -1;           // pty: our own hold on the slave, so the pair lives until we hang up
    pid_t child_ = -1;
    std::optional<int> exitStatus_;
    int exitSignal_ = 0;
};

}  // namespace zvlinesim
