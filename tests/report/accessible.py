"""What a screen reader finds on the desktop's accessibility bus (AT-SPI), read through
python3-pyatspi as Orca reads it."""

import os
from dataclasses import dataclass


@dataclass(frozen=True)
class Dialog:
    pid: int  # of the program that shows it
    name: str
    labels: tuple[str, ...]
    buttons: tuple[tuple[str, frozenset[str]], ...]  # (name, states) of each push button


_pyatspi = None


def _atspi(env: dict):
    """pyatspi, bound to the desktop's session bus: it finds the accessibility bus through it
    when it is first imported."""
    global _pyatspi
    if _pyatspi is None:
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "HOME"):
            os.environ[key] = env[key]
        import pyatspi
        _pyatspi = pyatspi
    return _pyatspi


def _states(pyatspi, node) -> frozenset[str]:
    return frozenset(pyatspi.stateToString(s) for s in node.getState().getStates())


def _walk(node):
    for child in node:
        if child is not None:
            yield child
            yield from _walk(child)


def dialogs(env: dict, pids: set[int]) -> list[Dialog]:
    """Every dialog window shown by one of the given processes, as the bus has it now."""
    pyatspi = _atspi(env)
    found = []
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is None or app.get_process_id() not in pids:
                continue
            for window in app:
                if window is None or window.getRoleName() != "dialog":
                    continue
                parts = list(_walk(window))
                labels = tuple(p.queryText().getText(0, -1) for p in parts if p.getRoleName() == "label")
                buttons = tuple((p.name, _states(pyatspi, p)) for p in parts
                                if p.getRoleName() == "push button")
                found.append(Dialog(app.get_process_id(), window.name, labels, buttons))
        except Exception:  # an application that went away while being read  # noqa: BLE001
            continue
    return found


def applications(env: dict) -> list[tuple[str, int]]:
    pyatspi = _atspi(env)
    names = []
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None:
                names.append((app.name, app.get_process_id()))
        except Exception:  # noqa: BLE001
            continue
    return names


@dataclass(frozen=True)
class Node:
    name: str
    role: str
    states: frozenset[str]
    has_text: bool  # offers text to read (AT-SPI's Text interface)
    children: tuple["Node", ...]


def _node(pyatspi, node) -> Node:
    try:
        node.queryText()
        has_text = True
    except NotImplementedError:
        has_text = False
    return Node(node.name, node.getRoleName(), _states(pyatspi, node), has_text,
                tuple(_node(pyatspi, child) for child in node if child is not None))


def applications_of(env: dict, pids: set[int]) -> list[Node]:
    """The whole tree of each application on the bus that one of the given processes shows."""
    pyatspi = _atspi(env)
    found = []
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() in pids:
                found.append(_node(pyatspi, app))
        except Exception:  # an application that went away while being read  # noqa: BLE001
            continue
    return found
