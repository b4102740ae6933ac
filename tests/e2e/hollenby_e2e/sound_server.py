"""A sound server of the scenario's own, in a private runtime directory, whose only sink is a
null sink called "cap"; and parec recording what that sink plays. Two kinds: PulseAudio, and
PipeWire with WirePlumber and pipewire-pulse (which serves parec and pactl, and the programs
that use SDL's pulseaudio driver)."""

import os
import re
import signal
import subprocess
from dataclasses import dataclass
from pathlib import Path

from .recorder import Recorder, parec_argv
from .waiting import Failure, wait_until

SINK = "cap"
SINK_RATE = 48000

# The null sink as a PipeWire drop-in; WirePlumber makes it the default, being the only sink.
PIPEWIRE_NULL_SINK = """context.objects = [
    { factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = "%s"
            node.description = "Null capture sink"
            media.class      = "Audio/Sink"
            audio.position   = [ FL FR ]
            monitor.channel-volumes = true
            object.linger    = true
        }
    }
]
""" % SINK

# Variables through which a program could find another sound server than the scenario's.
FOREIGN = ("PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR", "PULSE_SERVER", "DBUS_SESSION_BUS_ADDRESS")


@dataclass(frozen=True)
class Stream:
    """A program's playback stream as the server lists it."""
    rate: int  # the samples per second it hands the server
    properties: dict
    channels: int = 0
    volumes: tuple = ()  # per channel, in per cent


def parse_sink_inputs(listing: str) -> list[Stream]:
    """The streams in `pactl list sink-inputs` output (PulseAudio's or pipewire-pulse's)."""
    streams = []
    for block in re.split(r"^Sink Input #\d+$", listing, flags=re.M)[1:]:
        # pactl's sample format line, as "s16le 2ch 48000Hz"
        spec = re.search(r"^\s*Sample \w+: \S+ (\d+)ch (\d+)Hz$", block, flags=re.M)
        # and its volume line, as "Volume: front-left: 65536 / 100% / 0.00 dB,   front-right: ..."
        volume = re.search(r"^\s*Volume: (.*)$", block, flags=re.M)
        properties = dict(re.findall(r'^\s*([\w.-]+) = "(.*)"$', block, flags=re.M))
        streams.append(Stream(int(spec.group(2)) if spec else 0, properties,
                              int(spec.group(1)) if spec else 0,
                              tuple(int(v) for v in re.findall(r"/\s*(\d+)%", volume.group(1))) if volume else ()))
    return streams


class SoundServer:
    """What both kinds share: the private directories, pactl, parec and the client environment."""

    kind = ""
    capture_latency_ms = 5  # parec's: how soon a sample reaches the recorder

    def __init__(self, processes, workdir: Path, log_dir: Path, time_scale: float):
        self._processes = processes
        self._log_dir = log_dir
        self._time_scale = time_scale
        self.runtime = workdir / "sound-runtime"
        self.runtime.mkdir(mode=0o700)
        self.socket = self.runtime / "pulse" / "native"
        self._home = workdir / "sound-home"  # the servers' own state, and their tools', stays in here
        self._home.mkdir()
        # What a program needs to reach this server and no other.
        self.env = {"XDG_RUNTIME_DIR": str(self.runtime), "PULSE_SERVER": f"unix:{self.socket}"}
        self.server = None

    def client_env(self) -> dict:
        env = {k: v for k, v in os.environ.items() if k not in FOREIGN}
        env.update(self.env)
        env["HOME"] = str(self._home)
        env["XDG_CONFIG_HOME"] = str(self._home / ".config")
        env["XDG_STATE_HOME"] = str(self._home / ".local/state")
        env["XDG_DATA_HOME"] = str(self._home / ".local/share")
        return env

    def _start(self, name: str, argv: list[str], env: dict | None = None):
        with open(self._log_dir / f"{name}.log", "wb") as log:
            return self._processes.start(name, argv, env=env or self.client_env(),
                                         stdout=log, stderr=subprocess.STDOUT)

    def _wait(self, condition, what: str, started):
        wait_until(condition, 20 * self._time_scale, what, give_up=lambda: not started.running(),
                   explain=lambda: f"{started.name} ended with status {started.status}")

    def pactl(self, *args: str, check: bool = True) -> subprocess.CompletedProcess:
        done = subprocess.run(["pactl", *args], env=self.client_env(), capture_output=True,
                              text=True, timeout=10)
        if check and done.returncode != 0:
            raise Failure(f"pactl {' '.join(args)} failed: {done.stderr.strip()}")
        return done

    def _pactl_answers(self) -> bool:
        return self.pactl("info", check=False).returncode == 0

    def playback_streams(self) -> list[Stream]:
        return parse_sink_inputs(self.pactl("list", "sink-inputs").stdout)

    def record(self, log_dir: Path, time_scale: float, rate: int, channels: int) -> Recorder:
        """Starts recording the sink, 16-bit at the given rate and channels; returns once the
        recording's clock is known."""
        with open(log_dir / "parec.log", "wb") as log:
            parec = self._processes.start("parec", parec_argv(rate, channels, self.capture_latency_ms, SINK),
                                          env=self.client_env(), stdout=subprocess.PIPE, stderr=log)
        recorder = Recorder(parec.popen.stdout, rate, channels)
        wait_until(recorder.calibrated, 10 * time_scale, "the recording to start",
                   give_up=recorder.ended, explain=lambda: f"parec ended with status {parec.status}")
        return recorder

    def _stoppable(self) -> list:
        return [self.server]

    def stop(self):
        """Stops the server (SIGSTOP) as a swapped-out or suspended machine does: it lives on,
        its sockets still take connections, and it answers nothing until resume()."""
        for process in self._stoppable():
            os.kill(process.pid, signal.SIGSTOP)

    def resume(self):
        for process in self._stoppable():
            os.kill(process.pid, signal.SIGCONT)

    def suspend_sink(self, suspended: bool):
        """Suspends the sink, or wakes it again, as pasuspender or a device reopening does."""
        self.pactl("suspend-sink", SINK, "1" if suspended else "0")

    def kill(self):
        """Kills the server outright, as a crash would."""
        self.server.kill()
        if not self.server.wait_end(5):
            raise Failure("the sound server did not die")


class PulseAudioServer(SoundServer):
    kind = "pulseaudio"

    def __init__(self, processes, workdir: Path, log_dir: Path, time_scale: float):
        super().__init__(processes, workdir, log_dir, time_scale)
        log = log_dir / "pulseaudio.log"
        self.server = processes.start("pulseaudio", [
            "pulseaudio", "-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1",
            # Real-time priority, as a desktop's sound server has it (through rtkit there; as
            # root, directly): without it a busy machine starves the server itself, and the
            # recording fills with dropouts that are the test's, not the game's.
            "--disallow-exit", "--realtime=yes", "--high-priority=yes", "--no-cpu-limit",
            f"--load=module-null-sink sink_name={SINK} rate={SINK_RATE}",
            "--load=module-native-protocol-unix auth-anonymous=1",
            f"--log-target=file:{log}",
        ], env=self.client_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._wait(self._pactl_answers, "the sound server to answer", self.server)

    def unload_sink(self):
        modules = self.pactl("list", "short", "modules").stdout.splitlines()
        index = next(line.split()[0] for line in modules if "module-null-sink" in line)
        self.pactl("unload-module", index)


class PipeWireServer(SoundServer):
    """PipeWire, WirePlumber and pipewire-pulse on a session bus of their own (WirePlumber wants
    one); the programs under test are kept off that bus."""

    kind = "pipewire"
    # PipeWire runs its whole graph at the smallest period a stream asks for: parec's 5 ms made
    # it 256 frames, which a busy machine cannot keep up with, and every cycle missed is data
    # the capture never gets. 20 ms leaves the game's own period in charge.
    capture_latency_ms = 20

    def __init__(self, processes, workdir: Path, log_dir: Path, time_scale: float):
        super().__init__(processes, workdir, log_dir, time_scale)
        conf = self._home / ".config" / "pipewire" / "pipewire.conf.d"
        conf.mkdir(parents=True)
        (conf / "null-sink.conf").write_text(PIPEWIRE_NULL_SINK)
        bus = f"unix:path={self.runtime}/bus"
        self._bus = self._start("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                                f"--address={bus}"])
        self._wait(lambda: (self.runtime / "bus").exists(), "the session bus", self._bus)
        daemons = self.client_env()
        daemons["DBUS_SESSION_BUS_ADDRESS"] = bus
        self.server = self._start("pipewire", ["pipewire"], daemons)
        self._wait(lambda: (self.runtime / "pipewire-0").exists(), "PipeWire's socket", self.server)
        self._session = self._start("wireplumber", ["wireplumber"], daemons)
        self._pulse = self._start("pipewire-pulse", ["pipewire-pulse"], daemons)
        self._wait(self._sink_is_default, "pipewire-pulse to offer the null sink", self._pulse)

    def _stoppable(self) -> list:
        # The graph and the PulseAudio service that clients of SDL's pulseaudio driver talk to.
        return [self.server, self._pulse]

    def _sink_is_default(self) -> bool:
        info = self.pactl("info", check=False)
        return info.returncode == 0 and f"Default Sink: {SINK}" in info.stdout.splitlines()

    def pw_cli(self, *args: str) -> str:
        done = subprocess.run(["pw-cli", *args], env=self.client_env(), capture_output=True,
                              text=True, timeout=10)
        if done.returncode != 0:
            raise Failure(f"pw-cli {' '.join(args)} failed: {done.stderr.strip()}")
        return done.stdout

    def unload_sink(self):
        """Destroys the null sink's node, as unplugging the only output would."""
        self.pw_cli("destroy", SINK)


SERVERS = {server.kind: server for server in (PulseAudioServer, PipeWireServer)}

# The ways to a sound server a program can take: the server, and SDL_AUDIODRIVER for the game and
# for the reference player (None: unset, so the game chooses its driver itself).
PATHS = {
    "pulseaudio": ("pulseaudio", "pulseaudio", "pulseaudio"),
    "pipewire": ("pipewire", None, "pipewire"),
    "pipewire-pulse": ("pipewire", "pulseaudio", "pulseaudio"),
}
