#!/usr/bin/env python3
"""Runs a program in a pseudo-terminal of its own, as a user at a terminal would, and types
keys into it: each step waits until the screen shows a text, then sends bytes. Prints what the
program wrote and exits with its status (124 when a step or the end takes too long).

    keys.py <steps as JSON: [[text, bytes], ...]> <program> [arguments...]
"""
import json
import os
import pty
import select
import sys
import time

TIMEOUT = 60  # seconds per step: wine's first start in a fresh prefix is slow


def read_until(fd, seen, text, deadline, pid=None):
    """Reads output into `seen` until it holds `text`, or, with `pid`, until that program ends
    (a process it started may keep the terminal open); False on time-out."""
    while text is None or text.encode() not in seen:
        if time.monotonic() > deadline:
            return False
        ready, _, _ = select.select([fd], [], [], 0.2)
        chunk = None
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:  # the program closed the terminal
                chunk = b""
            seen.extend(chunk)
        if pid is not None and (not ready or chunk == b""):
            ended, status = os.waitpid(pid, os.WNOHANG)
            if ended:
                return status
        if chunk == b"" and text is not None:
            return False
    return True


def main():
    steps = json.loads(sys.argv[1])
    command = sys.argv[2:]
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    seen = bytearray()
    ok = True
    for text, keys in steps:
        ok = read_until(fd, seen, text, time.monotonic() + TIMEOUT)
        if not ok:
            break
        os.write(fd, keys.encode())
    status = None
    if ok:
        status = read_until(fd, seen, None, time.monotonic() + TIMEOUT, pid)
    sys.stdout.write(seen.decode(errors="replace"))
    if status is None or status is False:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        sys.exit(124)
    sys.exit(os.waitstatus_to_exitcode(status) & 0xFF)


if __name__ == "__main__":
    main()
