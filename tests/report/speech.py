"""speech-dispatcher as each check needs it, all private to the desktop: its configuration in
the desktop's XDG_CONFIG_HOME, its socket in the desktop's XDG_RUNTIME_DIR, and a voice that
writes what it is given to a file instead of sounding."""

import os
import signal
from pathlib import Path

from .desktop import Desktop, Failure, need, wait_until

# What a player's machine can be like, as the game meets it.
ABSENT = "absent"      # not installed: nothing to start
STOPPED = "stopped"    # installed, not running: the game's connection starts it
STUCK = "stuck"        # installed, not running, and its start never finishes
SILENT = "silent"      # running, but its voice never finishes, as with no sound output
FROZEN = "frozen"      # running, but it never answers
RUNNING = "running"    # running, speaking
STATES = (ABSENT, STOPPED, STUCK, SILENT, FROZEN, RUNNING)


class Speech:
    def __init__(self, desktop: Desktop, state: str, voice_seconds: float = 0):
        """voice_seconds > 0: each utterance takes that long, and the file gets "begin TEXT"
        and, unless it was cut off, "end TEXT"."""
        self.desktop = desktop
        self.state = state
        self.ready_line = "end ready" if voice_seconds > 0 else "ready"
        self.spoken_file = desktop.dir / "spoken.txt"
        config = Path(desktop.env["XDG_CONFIG_HOME"]) / "speech-dispatcher"
        (config / "modules").mkdir(parents=True)
        self.runtime = Path(desktop.env["XDG_RUNTIME_DIR"]) / "speech-dispatcher"
        # No sound at all: ALSA's null device stands in for a sound card, which the generic
        # voice needs opened even though it plays nothing.
        (config / "speechd.conf").write_text(
            'AddModule "logger" "sd_generic" "logger.conf"\n'
            'DefaultModule logger\n'
            'AudioOutputMethod "alsa"\n'
            'AudioALSADevice "null"\n')
        if state == SILENT:
            synth = f"{need('sleep')} 3600"  # killed by the server when it stops
        elif voice_seconds > 0:  # the server kills an utterance it cuts off: no "end" then
            synth = (f"t=\\'$DATA\\'; printf 'begin %s\\\\n' \\\"$t\\\" >> {self.spoken_file}; "
                     f"{need('sleep')} {voice_seconds}; "
                     f"printf 'end %s\\\\n' \\\"$t\\\" >> {self.spoken_file}")
        else:
            # $DATA is put inside single quotes by the module, which quotes any of its own.
            synth = f"printf '%s\\\\n' \\'$DATA\\' >> {self.spoken_file}"
        (config / "modules" / "logger.conf").write_text(
            f'GenericExecuteSynth "{synth}"\n'
            'AddVoice "en" "MALE1" "en"\n'
            'GenericLanguage "en" "en" "utf-8"\n')
        self.env = {}
        if state == ABSENT:
            # Where speech-dispatcher is not installed, libspeechd's start of it fails: the same
            # as pointing it at a program that does not exist.
            self.env["SPEECHD_CMD"] = str(desktop.dir / "no-speech-dispatcher")
        elif state == STUCK:
            # libspeechd waits for the command that starts the server to finish: here it never does.
            stuck = desktop.dir / "stuck-speech-dispatcher"
            stuck.write_text(f"#!/bin/sh\nexec {need('sleep')} 3600\n")
            stuck.chmod(0o755)
            self.env["SPEECHD_CMD"] = str(stuck)
        else:
            need("speech-dispatcher")
        if state in (SILENT, FROZEN, RUNNING):
            self._start_server()
        if state == FROZEN:
            os.kill(self.server_pid, signal.SIGSTOP)

    def _start_server(self):
        socket = self.runtime / "speechd.sock"
        server = self.desktop.start("speech-dispatcher", [
            "speech-dispatcher", "--run-single", "--timeout", "0",
            "--communication-method", "unix_socket", "--socket-path", str(socket)])
        self.server_pid = server.pid
        wait_until(socket.exists, 20, "speech-dispatcher's socket")
        # Ready once it answers a client: the text of this first one is not the game's.
        said = self.desktop.run("spd-say", "-P", "message", "ready", check=False)
        if said.returncode != 0:
            raise Failure(f"spd-say could not reach the check's speech-dispatcher: {said.stderr.strip()}")
        if self.state == RUNNING:
            wait_until(lambda: self.ready_line in self.spoken(), 20, "speech-dispatcher's voice to work")

    def spoken(self) -> list[str]:
        try:
            return self.spoken_file.read_text().splitlines()
        except FileNotFoundError:
            return []

    def wait_spoken(self, line: str, timeout: float):
        wait_until(lambda: line in self.spoken(), timeout, f"{line!r} to be spoken",
                   explain=lambda: f"spoken so far: {self.spoken()}")

    def close(self):
        """Ends the server the game started (it leaves the game's group as a daemon)."""
        pid_file = self.runtime / "pid" / "speech-dispatcher.pid"
        try:
            pid = int(pid_file.read_text().split()[0])
        except (OSError, ValueError, IndexError):
            return
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
