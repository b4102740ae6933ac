"""The names of the game's cues, read from the catalogue the game itself is built with
(core/cue_catalogue.h), in the order a pack lists them: the harness and the benchmarks keep no
copy of their own that could drift from the game's."""

import re
from functools import lru_cache
from pathlib import Path

CATALOGUE = Path(__file__).resolve().parents[3] / "core" / "cue_catalogue.h"


class CatalogueError(Exception):
    """The catalogue no longer reads as this parser expects: fix the parser, not the names."""


def parse_catalogue(text: str) -> tuple[str, ...]:
    """The names AllCues() lists: its named constants resolved, NumberCue(n) as "n.wav" and
    WinCue(n) as "winn.wav", as the catalogue's own functions build them."""
    constants = dict(re.findall(r'inline constexpr std::string_view (k\w+) = "([^"]+)";', text))
    body = re.search(r"AllCues\(\).*?=\s*\{(.*?)\};", text, flags=re.S)
    if body is None:
        raise CatalogueError("AllCues() and its list of names not found")
    names = []
    for item in (part.strip() for part in body.group(1).split(",")):
        if match := re.fullmatch(r"CueName\((k\w+)\)", item):
            if match.group(1) not in constants:
                raise CatalogueError(f"{item}: no such constant")
            names.append(constants[match.group(1)])
        elif match := re.fullmatch(r"NumberCue\((\d+)\)", item):
            names.append(f"{int(match.group(1))}.wav")
        elif match := re.fullmatch(r"WinCue\((\d+)\)", item):
            names.append(f"win{int(match.group(1))}.wav")
        else:
            raise CatalogueError(f"{item!r}: not a name this parser knows how to build")
    declared = re.search(r"std::array<CueName, (\d+)>& AllCues", text)
    if declared is None or int(declared.group(1)) != len(names) or len(set(names)) != len(names):
        raise CatalogueError(f"AllCues() declares {declared and declared.group(1)} names, "
                             f"read {len(names)} ({len(set(names))} different)")
    return tuple(names)


@lru_cache(maxsize=1)
def cue_names() -> tuple[str, ...]:
    return parse_catalogue(CATALOGUE.read_text())
