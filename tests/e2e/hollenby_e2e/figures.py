"""The figures a scenario prints: key-press latency, dropouts heard, the programs' CPU time."""

import statistics


def summary(session) -> list[str]:
    """One line per program that was sent keys with an expected cue."""
    lines = []
    for program in dict.fromkeys(p.program for p in session.presses if p.expect):
        seconds = session.latencies(program)
        if seconds:
            ms = [1000 * t for t in seconds]
            lines.append(f"latency {program:<9}: key press sent -> its cue starts: median "
                         f"{statistics.median(ms):5.1f} ms, max {max(ms):5.1f} ms, n={len(ms)}")
    dropouts = sum(c.dropouts for c in session.final_timeline()) if session.recorder else 0
    if dropouts:
        lines.append(f"dropouts heard inside cues: {dropouts}")
    if session.recorder and session.recorder.lost:
        lines.append(f"the capture lost {session.recorder.lost_ms():.0f} ms of what the sink played, in "
                     f"{len(session.recorder.lost)} place(s): silence stands in for it")
    for program in session.programs:
        run = program.started
        if run.cpu_seconds is not None:
            lines.append(f"{program.label} used {1000 * run.cpu_seconds:.0f} ms of CPU time in "
                         f"{run.ended_at - run.started_at:.1f} s")
    return lines + session.notes
