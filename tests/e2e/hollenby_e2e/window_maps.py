"""Every top-level window the X server maps, with its size at that moment, as xev reports the
root window's events: proof that a window was never shown, which a later look cannot give."""

import os
import re
import subprocess
import threading
import time

from .waiting import wait_until

_EVENT = re.compile(r"^(\w+) event,")
_SIZED = re.compile(r"window (0x[0-9a-f]+), \(-?\d+,-?\d+\), width (\d+), height (\d+)")
_MAPPED = re.compile(r"event 0x[0-9a-f]+, window (0x[0-9a-f]+), override")


_MARK = "_HOLLENBY_E2E_WATCHING"


class WindowMaps:
    def __init__(self, x, processes, time_scale: float):
        env = dict(os.environ)
        env.update(x.env)
        self._lock = threading.Lock()
        self._sizes: dict[str, tuple[int, int]] = {}
        self.mapped: list[tuple[str, int, int]] = []  # (window id, width, height), in order
        self._ready = False
        self.process = processes.start(
            "xev", ["xev", "-root", "-event", "substructure", "-event", "property"], env=env,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        threading.Thread(target=self._read, args=(self.process.popen.stdout,), daemon=True).start()
        # Once xev reports a property set on the root window, it is watching, and no window
        # mapped from then on can be missed. Set it until xev has seen it set.
        last_set = [0.0]

        def watching():
            if not self._ready and time.monotonic() - last_set[0] > 0.1:
                x.run("xprop", "-root", "-f", _MARK, "8s", "-set", _MARK, "yes")
                last_set[0] = time.monotonic()
            return self._ready

        wait_until(watching, 10 * time_scale, "xev to watch the root window",
                   give_up=lambda: not self.process.running())

    def _read(self, pipe):
        event = None
        for line in pipe:
            if _MARK in line:
                self._ready = True
            started = _EVENT.match(line)
            if started:
                event = started.group(1)
            with self._lock:
                sized = _SIZED.search(line)
                if sized and event in ("CreateNotify", "ConfigureNotify"):
                    self._sizes[sized.group(1)] = (int(sized.group(2)), int(sized.group(3)))
                mapped = _MAPPED.search(line)
                if mapped and event == "MapNotify":
                    wid = mapped.group(1)
                    self.mapped.append((wid, *self._sizes.get(wid, (0, 0))))

    def sizes_mapped(self) -> list[tuple[int, int]]:
        with self._lock:
            return [(w, h) for _, w, h in self.mapped]
