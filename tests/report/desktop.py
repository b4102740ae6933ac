"""A private desktop for one check: an X server, a D-Bus session with the accessibility bus, a
window manager unless told otherwise (without one the keyboard focus does not move to a new
window by itself), optionally a sound
server, and the processes started in it, each in a group of its own that ends with the check."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

import numpy as np

# The end-to-end tests' own, shared.
from e2e.hollenby_e2e.processes import own_group_dying_with_harness
from e2e.hollenby_e2e.recorder import ParecRecorder
from e2e.hollenby_e2e.waiting import Failure, wait_until

def need(program: str) -> str:
    found = shutil.which(program)
    if found is None:
        raise Failure(f"{program} is not installed (scripts/setup.sh installs it)")
    return found


class Desktop:
    def __init__(self, name: str, window_manager: str | None, sound_server: bool = False,
                 accessibility_bus: bool = True):
        self.dir = Path(tempfile.mkdtemp(prefix=f"hollenby-report-{name}-"))
        self._groups: list[subprocess.Popen] = []
        self._extra_pids: list[int] = []
        try:
            self._start(window_manager, sound_server, accessibility_bus)
        except BaseException:
            self.close()
            raise

    def _start(self, window_manager: str | None, sound_server: bool, accessibility_bus: bool):
        home, runtime = self.dir / "home", self.dir / "runtime"
        for folder in (home / ".config", runtime):
            folder.mkdir(parents=True, mode=0o700)
        self.env = {key: value for key, value in os.environ.items()
                    if not key.startswith(("SDL_", "SPEECHD_", "PULSE_", "WAYLAND", "DBUS_", "AT_SPI",
                                           "NO_AT_BRIDGE", "GTK_", "XDG_"))}
        self.env.update(HOME=str(home), XDG_RUNTIME_DIR=str(runtime),
                        XDG_CONFIG_HOME=str(home / ".config"), GSETTINGS_BACKEND="memory")
        self._start_x()
        bus = runtime / "bus"
        self.env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={bus}"
        self.start("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                            f"--address=unix:path={bus}"])
        wait_until(bus.exists, 10, "the D-Bus session")
        if accessibility_bus:
            self.start("at-spi", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        if window_manager is not None:
            self.start(window_manager, [window_manager])
            self._wait_window_manager()
        if sound_server:
            self._start_sound()

    def _wait_window_manager(self):
        """Until the window manager maps a new window: it announces itself on the root window
        before its start-up is over. Probe windows, each given a bounded while, until one shows."""
        deadline = time.monotonic() + 30

        def viewable(name: str) -> bool:
            shown = self.run("xwininfo", "-name", name, check=False).stdout
            return "Map State: IsViewable" in shown

        for attempt in range(1000):
            name = f"hollenby-window-manager-probe-{attempt}"
            probe = self.start(name, ["xev", "-name", name, "-geometry", "10x10+0+0"])
            try:
                wait_until(lambda: viewable(name), min(2, max(0.1, deadline - time.monotonic())),
                           "a probe window to be shown")
                return
            except Failure:
                if time.monotonic() > deadline:
                    raise Failure("the window manager did not show a window within 30 s")
            finally:
                os.killpg(probe.pid, signal.SIGKILL)
                probe.wait()
                self._groups.remove(probe)

    def _start_x(self):
        need("Xvfb")
        read_fd, write_fd = os.pipe()
        self.x_server = self.start("Xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                            "1024x768x24", "-nolisten", "tcp", "-noreset"],
                                   pass_fds=(write_fd,))
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise Failure("the X server did not start within 20 s")
            chunk = os.read(read_fd, 16)
            if not chunk:
                raise Failure("the X server ended at its start")
            number += chunk
        os.close(read_fd)
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def _start_sound(self):
        need("pulseaudio")
        self.sound = self.start("pulseaudio", [
            "pulseaudio", "-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1",
            "--disallow-exit", "--realtime=no", "--high-priority=no",
            "--load=module-null-sink sink_name=cap",
            "--load=module-native-protocol-unix auth-anonymous=1"])
        socket = Path(self.env["XDG_RUNTIME_DIR"]) / "pulse" / "native"
        self.env["PULSE_SERVER"] = f"unix:{socket}"
        wait_until(lambda: self.run("pactl", "info", check=False).returncode == 0, 20, "the sound server")

    def wait_sound(self, timeout: float):
        """Returns once the sound server's sink plays something louder than silence."""
        recorder = ParecRecorder(22050, self.env)
        try:
            def loud() -> bool:
                samples = recorder.samples().astype(np.int32)
                return samples.size > 0 and np.abs(samples).max() > 1000

            wait_until(loud, timeout, "the sink to sound while parec records it", give_up=recorder.ended)
        finally:
            recorder.stop()

    def start(self, name: str, argv: list[str], env: dict | None = None, **popen) -> subprocess.Popen:
        need(argv[0])
        popen.setdefault("stdout", subprocess.DEVNULL)
        popen.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(argv, env=env or self.env, stdin=subprocess.DEVNULL,
                                   preexec_fn=own_group_dying_with_harness, **popen)
        process.name = name
        self._groups.append(process)
        return process

    def processes_named(self, name: str) -> list[int]:
        """Living processes of this desktop's environment whose name (/proc's comm) is name."""
        found = []
        for entry in filter(str.isdigit, os.listdir("/proc")):
            try:
                comm = Path(f"/proc/{entry}/comm").read_text().strip()
                environ = Path(f"/proc/{entry}/environ").read_bytes()
            except OSError:
                continue
            if comm == name and str(self.dir).encode() in environ and alive(int(entry)):
                found.append(int(entry))
        return found

    def remember(self, pid: int):
        """A process that left its group (a daemon), to be ended with the desktop."""
        self._extra_pids.append(pid)

    def run(self, *argv: str, check: bool = True, env: dict | None = None,
            timeout: float = 20) -> subprocess.CompletedProcess:
        done = subprocess.run(list(argv), env=env or self.env, capture_output=True, text=True,
                              timeout=timeout)
        if check and done.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed ({done.returncode}): {done.stderr.strip()}")
        return done

    def windows_titled(self, title: str) -> list[int]:
        """The viewable top-level windows called title."""
        # A window that goes while the tree is walked fails the walk: walk it again.
        tree = wait_until(lambda: self.run("xwininfo", "-root", "-tree", check=False).stdout, 5,
                          "a look at the window tree")
        found = []
        for line in tree.splitlines():
            parts = line.split(None, 1)
            if len(parts) == 2 and parts[0].startswith("0x") and parts[1].startswith(f'"{title}"'):
                wid = int(parts[0], 16)
                shown = self.run("xwininfo", "-id", str(wid), check=False).stdout
                if "Map State: IsViewable" in shown:
                    found.append(wid)
        return found

    def focus_in_window_titled(self, title: str) -> bool:
        """Whether the keyboard focus is on a window called title, on a window inside it, or on
        the window manager's frame around it."""
        focused = self.run("xdotool", "getwindowfocus", "-f", check=False).stdout.strip()
        if not focused:
            return False
        wid = focused
        while True:  # the focused window, then each window it sits in
            shown = self.run("xwininfo", "-id", wid, "-tree", check=False).stdout
            first = shown.strip().splitlines()[0] if shown.strip() else ""
            if f'"{title}"' in first or (wid == focused and f'"{title}"' in shown):
                return True
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)", shown)
            if parent is None or "(the root window)" in shown.split("Parent window id:")[1].splitlines()[0]:
                return False
            wid = parent.group(1)

    def key(self, keysym: str):
        done = self.run("xdotool", "key", "--delay", "0", keysym)
        if done.stderr.strip():
            raise Failure(f"xdotool key {keysym}: {done.stderr.strip()}")

    def close(self):
        for process in reversed(self._groups):
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
        for pid in self._extra_pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.dir, ignore_errors=True)


def descendants(pid: int) -> set[int]:
    """Every living process started, directly or not, by pid."""
    children: dict[int, list[int]] = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                stat = Path(f"/proc/{entry}/stat").read_text()
            except OSError:
                continue
            parent = int(stat.rsplit(")", 1)[1].split()[1])
            children.setdefault(parent, []).append(int(entry))
    found, todo = set(), [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            if child not in found:
                found.add(child)
                todo.append(child)
    return found


def alive(pid: int) -> bool:
    """True while pid runs (a zombie has ended: it holds no window and does nothing)."""
    try:
        state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except OSError:
        return False
    return state != "Z"
