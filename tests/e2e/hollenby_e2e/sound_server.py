"""A PulseAudio server of the scenario's own, in a private runtime directory, whose only sink is
a null sink; and parec recording what that sink plays."""

import os
import subprocess
from pathlib import Path

from .recorder import Recorder
from .tone_pack import RATE
from .waiting import Failure, wait_until

SINK = "cap"


class SoundServer:
    def __init__(self, processes, workdir: Path, log_dir: Path, time_scale: float):
        self.runtime = workdir / "pulse-runtime"
        self.runtime.mkdir(mode=0o700)
        self.socket = self.runtime / "pulse" / "native"
        # What a program needs to reach this server and no other.
        self.env = {"XDG_RUNTIME_DIR": str(self.runtime), "PULSE_SERVER": f"unix:{self.socket}"}
        self._home = str(workdir)  # the server's own state, and its tools', stays in here
        log = log_dir / "pulseaudio.log"
        self.server = processes.start("pulseaudio", [
            "pulseaudio", "-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1",
            # Real-time priority, as a desktop's sound server has it (through rtkit there; as
            # root, directly): without it a busy machine starves the server itself, and the
            # recording fills with dropouts that are the test's, not the game's.
            "--disallow-exit", "--realtime=yes", "--high-priority=yes", "--no-cpu-limit",
            f"--load=module-null-sink sink_name={SINK} rate=48000",
            "--load=module-native-protocol-unix auth-anonymous=1",
            f"--log-target=file:{log}",
        ], env=self.client_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(self._ready, 20 * time_scale, "the sound server to answer",
                   give_up=lambda: not self.server.running())
        self._processes = processes

    def client_env(self) -> dict:
        env = dict(os.environ)
        env.update(self.env)
        env["HOME"] = self._home
        return env

    def _ready(self) -> bool:
        return self.pactl("info", check=False).returncode == 0

    def pactl(self, *args: str, check: bool = True) -> subprocess.CompletedProcess:
        done = subprocess.run(["pactl", *args], env=self.client_env(), capture_output=True,
                              text=True, timeout=10)
        if check and done.returncode != 0:
            raise Failure(f"pactl {' '.join(args)} failed: {done.stderr.strip()}")
        return done

    def record(self, log_dir: Path, time_scale: float) -> Recorder:
        """Starts recording the sink; returns once the recording's clock is known."""
        with open(log_dir / "parec.log", "wb") as log:
            parec = self._processes.start("parec", [
                "parec", "-d", f"{SINK}.monitor", "--format=s16le", "--channels=1", f"--rate={RATE}",
                "--latency-msec=5", "--raw",
            ], env=self.client_env(), stdout=subprocess.PIPE, stderr=log)
        recorder = Recorder(parec)
        wait_until(recorder.calibrated, 10 * time_scale, "the recording to start",
                   give_up=recorder.ended, explain=lambda: f"parec ended with status {parec.status}")
        return recorder

    def unload_sink(self):
        modules = self.pactl("list", "short", "modules").stdout.splitlines()
        index = next(line.split()[0] for line in modules if "module-null-sink" in line)
        self.pactl("unload-module", index)

    def kill(self):
        """Kills the server outright, as a crash would."""
        self.server.kill()
        if not self.server.wait_end(5):
            raise Failure("the sound server did not die")
