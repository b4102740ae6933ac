"""How the game's sound reaches the server: the driver it chose and the rate it plays at."""

from .checks import expect_equal
from .play import escape_and_end
from .session import Session
from .sound_server import SINK_RATE


def stream_at_sink_rate(s: Session):
    """While "welcome.wav" sounds, the game's is the only stream into the null sink. It plays at
    the sink's own rate (48,000 Hz), so the server has nothing to resample; on PipeWire, with no
    SDL_AUDIODRIVER, it comes through SDL's pipewire driver, not through pipewire-pulse; with
    SDL_AUDIODRIVER=pulseaudio, through pipewire-pulse as the player asked. Its stream is also
    stereo, as the sink, at a volume of 100 %: the server passes it on unchanged, as the exact
    reading needs."""
    game = s.start_game()
    s.wait_cue("welcome.wav", after=0, timeout=15, program=game)
    streams = s.sound.playback_streams()
    expect_equal(len(streams), 1, "playback streams while the welcome sounds")
    expect_equal(streams[0].rate, SINK_RATE, "the rate of the game's stream")
    expect_equal((streams[0].channels, streams[0].volumes), (2, (100, 100)),
                 "the channels and volume (per cent) of the game's stream")
    if s.sound.kind == "pipewire":
        native = s.config.audio_driver in (None, "pipewire")
        expect_equal(streams[0].properties.get("client.api"), None if native else "pipewire-pulse",
                     "the client.api of the game's stream (none: PipeWire's own protocol)")
    escape_and_end(s, game)
