"""One scenario's private desktop: an X server, a sound server and its live recording, the
programs under test, and the cues heard, on the harness's clock."""

import os
import shutil
import subprocess
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

from . import coded_pack, exact
from .checks import EARLY
from .processes import ProcessSet
from .sound_server import FOREIGN, SERVERS
from .waiting import Failure, wait_until
from .window_maps import WindowMaps
from .xserver import XServer

GAME_TITLE = "Hollenby"
GAME_SIZE = (312, 213)
HEARD_FOR = 2 * EARLY


@dataclass(frozen=True)
class Config:
    game: list[str]  # the program and its arguments
    reference: list[str]
    out_dir: Path
    time_scale: float = 1.0  # stretches every wait, for slow hosts
    startup_dropout_ms: float = 0.0  # how much of the first cue the sound start may swallow
    audio_driver: str | None = "pulseaudio"  # SDL_AUDIODRIVER for the game; None: unset
    reference_driver: str | None = "pulseaudio"  # and for the reference player
    sound_server: str = "pulseaudio"  # which kind of server (sound_server.SERVERS)
    speech_pack: Path | None = None  # a spoken pack as built, for the key to speech figure


@dataclass(frozen=True)
class Cue:
    """A cue as heard; start is where its file began, end its last sound, in harness seconds."""
    name: str
    start: float
    end: float
    played_ms: float
    whole: bool | None  # None while it still sounds
    dropouts: int = 0  # silences inside it: the player's stream ran dry
    longer_ms: float = 0.0  # sounded this much longer than its file: a piece played twice
    faults: tuple = ()  # what was wrong with it, each a fault whatever the scenario expects
    pauses: int = 0  # it went quiet longer than any dropout and went on where it stopped
    paused_lost_ms: float = 0.0  # what the server dropped of it as it went on after a pause

    def __str__(self):
        state = "sounding" if self.whole is None else ("whole" if self.whole else "cut")
        gaps = f", {self.dropouts} dropout(s)" if self.dropouts else ""
        again = f", {self.longer_ms:.1f} ms longer than its file (a piece played twice)" if self.longer_ms else ""
        faults = "".join(f"; {fault}" for fault in self.faults)
        paused = f", {self.pauses} pause(s) ({self.paused_lost_ms:.1f} ms lost)" if self.pauses else ""
        return f"{self.start:10.3f} {self.name:<14} {self.played_ms:6.0f} ms {state}{gaps}{paused}{again}{faults}"


@dataclass(frozen=True)
class Press:
    # The press went out between these two moments: xdotool was started, and it had returned.
    # On a busy machine xdotool may be held up on either side of sending it.
    sent_from: float
    sent_by: float
    key: str
    program: str  # which program it went to
    expect: str | None  # the cue it should start


@dataclass
class Program:
    """A started game or reference program."""
    label: str
    started: object
    stderr_path: Path
    reported_at: float | None = None  # when its report of a failure was seen

    def stderr(self) -> str:
        return self.stderr_path.read_text(errors="replace")

    @property
    def status(self):
        return self.started.status

    def running(self) -> bool:
        return self.started.running()


class Session:
    def __init__(self, name: str, config: Config, with_sound_server: bool = True):
        self.name = name
        self.config = config
        self.out = config.out_dir / name
        shutil.rmtree(self.out, ignore_errors=True)
        self.out.mkdir(parents=True)
        self.workdir = Path(tempfile.mkdtemp(prefix=f"hollenby-e2e-{name}-"))
        self.processes = ProcessSet()
        self.presses: list[Press] = []
        self.notes: list[str] = []  # figures worth printing with the result
        # From this moment on, pieces heard twice or out of place that are no longer than a cycle
        # or two of the server's are its own, as it plays a plain SDL program's so after a stop
        # (stalls.py): excused from expect_no_faults. None: nothing is.
        self.server_pieces_after: float | None = None
        self.programs: list[Program] = []
        self.extra_env: dict[str, str] = {}  # for every program started: a session bus, say
        self.sound = None
        self.recorder = None
        self._startup_dropout_ms = config.startup_dropout_ms
        self._reader = exact.ExactReader(self._startup_dropout_ms)
        self._read_revision = 0  # the recorder's revision the reader has seen
        try:
            self.x = XServer(self.processes, self.out, config.time_scale)
            if with_sound_server:
                self.sound = SERVERS[config.sound_server](self.processes, self.workdir, self.out,
                                                          config.time_scale)
                self.recorder = self.sound.record(self.out, config.time_scale, coded_pack.RATE,
                                                  exact.CHANNELS)
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        try:
            if self.recorder is not None:
                self.recorder.save(self.out / "recording.s16")
                (self.out / "timeline.txt").write_text(
                    "\n".join(str(cue) for cue in self.final_timeline()) + "\n")
        finally:
            self.processes.stop_all()
            shutil.rmtree(self.workdir, ignore_errors=True)

    def scaled(self, seconds: float) -> float:
        return seconds * self.config.time_scale

    # --- programs ----------------------------------------------------------------------------

    def cue_pack(self, leave_out: tuple[str, ...] = ()) -> Path:
        """The coded cue pack, every cue but those left out."""
        folder = self.workdir / ("pack-without-" + "-".join(leave_out) if leave_out else "pack")
        return coded_pack.write_pack(folder, leave_out)

    def cue_seconds(self, name: str) -> float:
        """How long the cue's file plays, whole."""
        return coded_pack.frames_of(name) / coded_pack.RATE

    def start(self, label: str, argv: list[str], cwd: Path, sound_reachable: bool = True) -> Program:
        env = {k: v for k, v in os.environ.items() if k not in FOREIGN and k != "SDL_AUDIODRIVER"}
        env.update(self.x.env)
        env.update(self.extra_env)
        if sound_reachable:
            env.update(self.sound.env)
        else:
            env["XDG_RUNTIME_DIR"] = str(self.workdir)
            env["PULSE_SERVER"] = f"unix:{self.workdir}/no-sound-server/native"
        driver = self.config.audio_driver if label == "game" else self.config.reference_driver
        if driver is not None:
            env["SDL_AUDIODRIVER"] = driver
        # The game also speaks its report through speech-dispatcher, which would be heard on
        # this sound server among the cues: here it finds none to reach or to start.
        env["SPEECHD_ADDRESS"] = f"unix_socket:{self.workdir}/no-speech-dispatcher.sock"
        env["SPEECHD_CMD"] = str(self.workdir / "no-speech-dispatcher")
        stderr_path = self.out / f"{label}.stderr"
        with open(stderr_path, "wb") as err:
            started = self.processes.start(label, argv, cwd=cwd, env=env,
                                           stdout=subprocess.DEVNULL, stderr=err)
        program = Program(label, started, stderr_path)
        self.programs.append(program)
        return program

    def start_game(self, pack: Path | None = None, sound_reachable: bool = True) -> Program:
        return self.start("game", self.config.game, pack or self.cue_pack(), sound_reachable)

    def watch_window_maps(self) -> WindowMaps:
        return WindowMaps(self.x, self.processes, self.config.time_scale)

    def wait_exit(self, program: Program, timeout: float) -> int:
        if not program.started.wait_end(self.scaled(timeout)):
            raise Failure(f"the {program.label} did not end within {self.scaled(timeout):.1f} s"
                          + self.explain())
        return program.status

    def expect_exit(self, program: Program, status: int, timeout: float, what: str):
        """Waits for the program to end and checks its exit status; a wrong one fails with what
        the program wrote on standard error, which tells why."""
        ended = self.wait_exit(program, timeout)
        if ended != status:
            raise Failure(f"{what}: expected {status}, got {ended}; standard error was {program.stderr()!r}")

    def wait_game_window(self, program: Program, timeout: float = 20):
        """The game's window, once the X server shows it."""
        return self.x.wait_window(GAME_TITLE, self.scaled(timeout), "the game's window",
                                  accept=lambda w: (w.width, w.height) == GAME_SIZE,
                                  give_up=lambda: not program.running())

    def wait_message_box(self, program: Program, timeout: float = 20):
        """A window titled as the game that is not the game's window: the message box."""
        return self.x.wait_window(GAME_TITLE, self.scaled(timeout), "the message box",
                                  accept=lambda w: (w.width, w.height) != GAME_SIZE,
                                  give_up=lambda: not program.running())

    def dismiss_message_box(self, box):
        self.x.focus(box.wid)
        self.x.key("Return")

    def wait_stderr_line(self, program: Program, line: str, timeout: float = 10):
        wait_until(lambda: line in program.stderr().splitlines(), self.scaled(timeout),
                   f"the line {line!r} on standard error",
                   give_up=lambda: not program.running() and line not in program.stderr().splitlines(),
                   explain=lambda: f"standard error was {program.stderr()!r}")

    # --- keys --------------------------------------------------------------------------------

    def press(self, key: str, expect: str | None = None, program: str = "game") -> float:
        """Presses and releases key; expect names the cue it should start, for the latency
        figures. Returns the earliest moment the press can have reached the program: nothing it
        started can have started before."""
        sent_from = time.monotonic()
        self.x.key(key)
        self.presses.append(Press(sent_from, time.monotonic(), key, program, expect))
        return sent_from

    def press_sent_by(self, sent_from: float) -> float:
        """When the press that press() said was sent from sent_from had surely been sent."""
        return next(p.sent_by for p in self.presses if p.sent_from == sent_from)

    def key_down(self, key: str) -> float:
        sent_from = time.monotonic()
        self.x.key_down(key)
        return sent_from

    def key_up(self, key: str):
        self.x.key_up(key)

    # --- what was heard ----------------------------------------------------------------------

    def _cue(self, heard) -> Cue:
        r = self.recorder
        return Cue(heard.name, r.time_of(heard.start), r.time_of(heard.end), heard.played_ms,
                   heard.whole, heard.dropouts, heard.longer_ms, tuple(heard.faults), heard.pauses,
                   heard.paused_lost * 1000 / r.rate)

    def timeline(self) -> list[Cue]:
        """The cues heard so far, the last possibly still sounding."""
        revision, frames, lost = self.recorder.snapshot()
        if revision != self._read_revision:  # silence was put in where the capture lost data
            self._reader = exact.ExactReader(self._startup_dropout_ms)
            self._read_revision = revision
        self._reader.update(frames, lost)
        return [self._cue(h) for h in self._reader.heard()]

    def final_timeline(self) -> list[Cue]:
        _, frames, lost = self.recorder.snapshot()
        return [self._cue(h) for h in exact.read(frames, self._startup_dropout_ms, lost)]

    def record_anew(self):
        """Records the sink afresh from now on; the recording so far is kept as it stands. PipeWire
        0.3.65 leaves a recording that ran through a suspend of the sink paused for good, while
        what plays into the sink goes on. The new recording begins inside a cue: its first cue may
        lack any part of its start."""
        self.recorder.save(self.out / f"recording-before-{len(self.notes)}.s16")
        self.recorder = self.sound.record(self.out, self.config.time_scale, coded_pack.RATE, exact.CHANNELS)
        self._startup_dropout_ms = 60_000.0
        self._reader = exact.ExactReader(self._startup_dropout_ms)
        self._read_revision = 0

    def expect_no_faults(self):
        """Nothing heard in the whole scenario had a fault: no piece played again, no stray piece,
        no sample the server changed, also outside the stretches the scenario checked."""
        def excused(cue):
            from .stalls import servers_own_pieces  # the rule of what a stopped server plays so
            return (self.server_pieces_after is not None and cue.end >= self.server_pieces_after
                    and servers_own_pieces(cue))
        faulty = [cue for cue in self.final_timeline() if (cue.faults or cue.longer_ms) and not excused(cue)]
        if faulty:
            raise Failure("heard with a fault:\n  " + "\n  ".join(str(cue) for cue in faulty))

    def explain(self) -> str:
        lines = [str(cue) for cue in self.timeline()] if self.recorder else []
        for program in self.programs:
            lines.append(f"{program.label} status {program.status}, stderr {program.stderr()!r}")
        return "\n  heard so far:\n  " + "\n  ".join(lines or ["nothing"])

    def wait_cue(self, name: str | tuple[str, ...], after: float, timeout: float = 5,
                 ended: bool = False, program: Program | None = None) -> Cue:
        """The first cue called name (or any of the names) that started after the given time,
        once it is heard (or, with ended, once it has stopped sounding). Heard means heard for
        HEARD_FOR: a key sent on hearing it then comes after its start by more than EARLY, so
        that a check never takes that cue for one the key started."""
        names = (name,) if isinstance(name, str) else name

        def found():
            for cue in self.timeline():
                if cue.name in names and cue.start >= after - EARLY:
                    over = cue.whole is not None
                    return cue if over or (not ended and cue.end - cue.start >= HEARD_FOR) else None
            return None

        def hopeless():  # the program has ended and the recording is complete past its end
            return (program is not None and not program.running()
                    and self.recorder.recorded_until() > program.started.ended_at + 0.3)

        what = f"{' or '.join(names)} to {'end' if ended else 'be heard'}"
        return wait_until(found, self.scaled(timeout), what, give_up=hopeless, explain=self.explain)

    def wait_recorded(self, until: float, timeout: float = 5):
        """Waits until the recording covers everything up to the given time."""
        wait_until(lambda: self.recorder.recorded_until() >= until, self.scaled(timeout),
                   "the recording to catch up", give_up=self.recorder.ended)

    def heard_after_exit(self, program: Program) -> list[Cue]:
        """Everything heard, once the recording is complete past the program's end."""
        self.wait_recorded(program.started.ended_at + 0.3)
        return self.timeline()

    # --- latency -----------------------------------------------------------------------------

    def latencies(self, program: str) -> list[float]:
        """Seconds from each key press sent (xdotool had returned) to the start of its cue."""
        cues = self.final_timeline()
        found = []
        for press in self.presses:
            if press.program != program or press.expect is None:
                continue
            cue = next((c for c in cues if c.name == press.expect and c.start >= press.sent_from - EARLY), None)
            if cue is not None:
                found.append(cue.start - press.sent_by)
        return found
