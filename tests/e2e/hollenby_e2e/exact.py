"""Reads a recording of the coded pack (coded_pack.py) back into the cues the sink played, frame
by frame: which cue, from which frame of its file to which, and where it broke off.

This holds where the server passes the game's samples on unchanged: the game plays at the sink's
rate (nothing is resampled), mono cues go out on both channels alike, the stream's volume is
100 % and the monitor is recorded at the sink's rate and format. Then every recorded frame is
either silence, or a sample of the pack whose neighbours say which cue and frame it is. What a
server does to the game's stream shows as one of these, each seen at the frame it happens:

- the stream ran dry and the sink played silence meanwhile: silence inside a cue, which goes on
  at the next frame of its file or further on (the server skipped what came too late); a
  dropout, counted, not a fault of the game's; so is the start of a stream's first cue (the
  first cue heard, or the first after a silence longer than any dropout, as when the next game
  starts), up to a period of which the server may lose as the stream begins (STREAM_START_MS),
  and as much of the start of a cue that follows silence, where the stream ran dry as it began;
- the capture lost what the sink played (PipeWire skipped the recorder's cycle): the recorder
  puts silence in its place (recorder.py), and the cue goes on further on; nothing is counted,
  and a cue whose start or end fell in that silence is taken as having sounded through it;
- a piece played again (a ring buffer that ran dry and replayed what it held): the cue goes back
  to a frame it has played, not to its start; a fault;
- a pause: silence longer than any dropout inside a cue, which then goes on at the next frame of
  its file (the sound server stopped, or its sink was suspended, and the game waited), or up to
  a stream's start further on: PulseAudio, catching up on the time it was stopped, drops what the
  stream sends late, as at a stream's start; counted apart with the frames so lost, not a fault;
  further on still is a stray piece;
- a stray piece: part of a cue that does not follow on from that cue's last frame heard; a fault;
- the cue on one channel and silence on the other, for a while: PipeWire, as a stream ran dry,
  has been seen to play a cycle of it so; read from the channel that holds it, a dropout; so is
  a cycle whose channels each play the cue in order, one a cycle behind the other (pipewire-pulse
  has been seen to catch up so), read from the channel that is further on;
- samples no cue holds, or channels that differ where neither is silent: the server changed
  the samples; a fault.

A cue that reached its last frame is whole at once; one that stopped short is cut once another
cue has begun or the silence after it has lasted longer than any dropout (SETTLE_MS)."""

import bisect
from dataclasses import dataclass

import numpy as np

from . import coded_pack
from .cue_names import cue_names

RATE = coded_pack.RATE
CHANNELS = 2  # recorded as the sink plays: a mono cue goes out on both channels
SETTLE_MS = 250.0  # a stream that ran dry goes on as soon as the player catches up: well within this
# As a stream starts, the server may lose up to a period of it: PulseAudio skips what reached it
# after its sink began to read the stream (it keeps the stream's time), PipeWire has been seen to
# drop the stream's first period. So the first cue heard may lack that much of its start, and so
# may a cue the stream ran dry at as it began. The bound is the most a start was seen to lose,
# PipeWire's 512-frame period, with a margin: what is further into a cue's file is a stray piece.
STREAM_START_MS = 256 / 22050 * 1000


@dataclass(frozen=True)
class Piece:
    """Recorded frames [begin, end): frames first, first + 1, ... of one cue's file; or, with cue
    -1, samples that follow on from nothing in the pack (first is then -1)."""
    begin: int
    end: int
    cue: int
    first: int
    channels_differ: bool = False  # both sound, and not alike
    one_channel: bool = False  # the cue sounded on one channel, the other was silent


@dataclass
class Heard:
    """One cue as heard; times are frame indices into the recording."""
    name: str
    start: float  # where its file's first frame is, or would be
    end: int  # one past its last frame heard
    played_ms: float
    whole: bool | None  # None while it still sounds
    dropouts: int = 0  # silences inside it, where its stream ran dry
    longer_ms: float = 0.0  # frames of it played more than once
    faults: tuple = ()
    cue: int = -1
    pauses: int = 0  # silences longer than any dropout, after which it went on where it stopped
    paused_lost: int = 0  # frames the server dropped as it went on after a pause
    next_frame: int = 0  # the frame of its file that would follow its last heard

    @property
    def sounding(self) -> bool:
        return self.whole is None


def _split_cycle(left: np.ndarray, right: np.ndarray) -> tuple[int, int] | None:
    """(cue, first frame) where each channel on its own plays one cue's frames in order, the two
    from different places of it: PipeWire, as a stream ran dry, has been seen to play a cycle with
    one channel a cycle behind the other. The frame is the channel's that is further on."""
    if left.size < 2 or np.any(left == 0) or np.any(right == 0):
        return None
    runs = []
    for channel in (left, right):
        cue, frame = coded_pack.decode_pairs(channel[:-1], channel[1:])
        if cue[0] < 0 or np.any(cue != cue[0]) or np.any(np.diff(frame) != 1):
            return None
        runs.append((int(cue[0]), int(frame[0])))
    (cue_left, first_left), (cue_right, first_right) = runs
    return (cue_left, max(first_left, first_right)) if cue_left == cue_right else None


def _pieces(left: np.ndarray, right: np.ndarray, offset: int) -> tuple[list[Piece], bool]:
    """The pieces of a stretch of recording that starts at a piece's start; and whether the last
    one reaches the stretch's end (and may go on)."""
    one = (left == 0) != (right == 0)
    differ = (left != right) & ~one
    mono = np.where(left == 0, right, left)
    cue, frame = coded_pack.decode_pairs(mono[:-1], mono[1:])
    # link[t]: frames t and t + 1 follow each other in a file, at the frame the pair names; a piece
    # sounds on both channels all through, or on one all through.
    link = (cue >= 0) & ~differ[:-1] & ~differ[1:] & (one[:-1] == one[1:])
    # A frame linked to the one before it is at the frame that link says; where the link after it
    # names another (two places in the pack share that one sample), a new piece starts after it.
    clash = np.flatnonzero(link[:-1] & link[1:] & ~((cue[1:] == cue[:-1]) & (frame[1:] == frame[:-1] + 1))) + 1
    for t in clash:
        if link[t - 1]:
            link[t] = False
    follows = np.r_[False, link]  # frame t follows on from frame t - 1
    in_cue = np.r_[link, False] | follows
    noise = ((mono != 0) | differ) & ~in_cue  # sound that follows on from nothing
    pieces = []
    for begin, end in zip(np.flatnonzero(in_cue & ~follows), np.flatnonzero(in_cue & ~np.r_[follows[1:], False]) + 1):
        pieces.append(Piece(offset + int(begin), offset + int(end), int(cue[begin]), int(frame[begin]),
                            one_channel=bool(one[begin])))
    for begin, end in zip(np.flatnonzero(noise & ~np.r_[False, noise[:-1]]),
                          np.flatnonzero(noise & ~np.r_[noise[1:], False]) + 1):
        lone = coded_pack.cue_of_first_frame(int(mono[begin])) if end - begin == 1 and not differ[begin] else -1
        if lone >= 0:  # a cue cut off after its first frame has no neighbour to name it: its value does
            pieces.append(Piece(offset + int(begin), offset + int(end), lone, 0, one_channel=bool(one[begin])))
            continue
        split = _split_cycle(left[begin:end], right[begin:end])
        if split is not None:  # read on from the channel that is further on, as a dropout
            pieces.append(Piece(offset + int(begin), offset + int(end), *split, one_channel=True))
            continue
        pieces.append(Piece(offset + int(begin), offset + int(end), -1, -1, bool(np.any(differ[begin:end]))))
    pieces.sort(key=lambda piece: piece.begin)
    return pieces, bool(pieces) and pieces[-1].end == offset + left.size


class ExactReader:
    """Reads a recording that grows: update() with everything recorded so far, as often as
    wanted; only what is new since the last call, and the piece still going on, is read again."""

    def __init__(self, startup_dropout_ms: float = 0.0):
        self.startup_frames = round((STREAM_START_MS + startup_dropout_ms) * RATE / 1000)
        self._closed: list[Piece] = []
        self._open: list[Piece] = []
        self._from = 0
        self._size = 0
        self._lost: tuple = ()

    def update(self, frames: np.ndarray, lost: tuple = ()):
        """frames: the recording, one row per frame (left, right); lost: (index, frames) of the
        silence that stands in for what the capture lost."""
        self._size = frames.shape[0]
        self._lost = tuple(lost)
        # A cue going on is read on from its last frame, not from its start again.
        going_on = self._open[0] if self._open and self._open[0].cue >= 0 else None
        start = going_on.end - 1 if going_on else self._from
        if self._size - start < 2:
            return  # a frame is read with its neighbour
        pieces, open_end = _pieces(frames[start:, 0], frames[start:, -1], start)
        if going_on:
            head = pieces[0] if pieces else None
            if (head is not None and head.begin == start and head.cue == going_on.cue
                    and head.first == going_on.first + start - going_on.begin
                    and head.one_channel == going_on.one_channel):
                pieces[0] = Piece(going_on.begin, head.end, going_on.cue, going_on.first,
                                  one_channel=going_on.one_channel)
            else:  # it ended at its last frame so far: what follows starts at the frame after
                self._closed.append(going_on)
                pieces, open_end = _pieces(frames[going_on.end:, 0], frames[going_on.end:, -1], going_on.end)
        if open_end:
            self._open = pieces[-1:]
            pieces = pieces[:-1]
        else:
            self._open = []
        self._closed.extend(pieces)
        self._from = self._open[0].begin if self._open else self._size

    def _lost_in(self, begin: int, end: int) -> int:
        return sum(min(end, at + size) - max(begin, at) for at, size in self._lost
                   if at < end and at + size > begin)

    def heard(self) -> list[Heard]:
        """The cues heard so far, the last one possibly still sounding, and every stray piece or
        changed sample in its place among them."""
        names = cue_names()
        out: list[Heard] = []
        current: Heard | None = None
        settle = SETTLE_MS * RATE / 1000
        prev_end = 0
        # Sound at the very end that follows on from nothing yet may be a cue's first frame.
        pieces = self._closed + [piece for piece in self._open if piece.cue >= 0]
        for piece in pieces:
            lost_before = self._lost_in(prev_end, piece.begin)
            silence = piece.begin - prev_end - lost_before
            prev_end = piece.end
            count = piece.end - piece.begin
            if piece.cue < 0:
                why = ("its channels differ, neither silent" if piece.channels_differ else
                       f"{count} frame(s) that follow on from no frame of any cue")
                out.append(Heard("?", piece.begin, piece.end, count * 1000 / RATE, False,
                                 faults=(f"the server changed the samples: {why}",)))
                continue
            name, length = names[piece.cue], coded_pack.frames_of(names[piece.cue])
            first, last = piece.first, piece.first + count
            same = current is not None and current.cue == piece.cue
            # After a silence longer than any dropout the cue before is over, and what sounds may
            # be a new stream's first cue (every game started opens one), which may lack a period
            # of its start as the first cue of the recording may.
            fresh = current is None or silence > settle
            # A stream that ran dry skips what came late, as inside a cue, and so may skip the start
            # of a cue: just as it began (the sink played silence, then the cue from some way into
            # its file), or once it had caught up, past the point where the game cut the cue before
            # and began this one (no silence between: pipewire-pulse drops what is late a little
            # after the silence it played). The same cue going back near its start before it ended
            # is a piece played again, not this.
            cut_before = current is not None and not current.whole
            starts_late = fresh or (silence > 0 and (not same or bool(current.whole))) or (
                silence == 0 and not same and cut_before)
            head_lost = lost_before + (self.startup_frames if starts_late else 0)
            # A cue that went quiet longer than any dropout and goes on at its next frame waited
            # out a pause: nothing else plays a cue on from where it stopped after so long.
            resumes = (same and fresh and not current.whole
                       and current.next_frame <= first <= current.next_frame + self.startup_frames)
            goes_on = same and ((not fresh and first >= current.next_frame) or resumes)
            if first == 0 or (first <= head_lost and not goes_on):
                skipped = first > lost_before  # not all of its start can be in what the capture lost
                current = Heard(name, piece.begin - first, piece.end, 0.0, None,
                                int(skipped or piece.one_channel), cue=piece.cue)
                out.append(current)
            elif resumes:
                current.pauses += 1
                current.paused_lost += first - current.next_frame
            elif goes_on:
                # The sink played silence, on both channels or on one: the stream ran dry.
                current.dropouts += silence > 0 or piece.one_channel
            elif same and not fresh:
                again = min(current.next_frame, last) - first
                current.longer_ms += again * 1000 / RATE
                current.faults += (f"frames {first} to {first + again - 1} played again",)
            else:
                out.append(Heard(name, piece.begin - first, piece.end, count * 1000 / RATE, False,
                                 faults=(f"a stray piece: frames {first} to {last - 1} of its file, "
                                         f"which follow on from nothing heard before",)))
                continue
            current.end = piece.end
            current.played_ms += count * 1000 / RATE
            current.next_frame = max(current.next_frame, last)
            if current.next_frame == length:
                current.whole = True
        cues = [h for h in out if h.cue >= 0]
        begins = [piece.begin for piece in pieces]
        for index, cue in enumerate(cues):
            if cue.whole or (index + 1 == len(cues) and self._size - cue.end < settle):
                continue  # whole, or it may yet go on
            after = bisect.bisect_left(begins, cue.end)
            quiet_until = begins[after] if after < len(begins) else self._size
            # A cue whose rest fits in what the capture lost right after it may have sounded whole.
            rest = coded_pack.frames_of(cue.name) - cue.next_frame
            cue.whole = rest <= self._lost_in(cue.end, quiet_until)
        return out


def read(frames: np.ndarray, startup_dropout_ms: float = 0.0, lost: tuple = ()) -> list[Heard]:
    """The cues of a finished recording; a cue sounding at its very end counts as cut off."""
    reader = ExactReader(startup_dropout_ms)
    pad = np.zeros((round(SETTLE_MS * RATE / 1000) + 1, frames.shape[1]), dtype=frames.dtype)
    reader.update(np.concatenate([frames, pad]), lost)
    return reader.heard()
