// A private X server for tests that need real X11: Xvfb picks a free display
// number itself (-displayfd), so parallel tests never meet.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fw::test {

class Xvfb {
public:
    Xvfb(int width = 1280, int height = 800) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            if (!std::getenv("FW_XVFB_VERBOSE")) (void)!freopen("/dev/null", "w", stderr);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   "-noreset", (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes the number and then a newline, and dies if the pipe is
        // closed in between: read up to the newline.
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) return;
        display_ = ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

    // Runs a command line with this display (e.g. "xdotool key a").
    int run(const std::string& command) const {
        std::string line = "DISPLAY=" + display_ + " " + command;
        return std::system(line.c_str());
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace fw::test
