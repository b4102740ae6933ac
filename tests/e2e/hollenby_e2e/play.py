"""Moves a player makes, each waiting for what the game answers: choosing a number, guessing,
and the cue sequences that follow a guess."""

from .session import Cue, Program, Session

WIN_CUES = tuple(f"win{k}.wav" for k in range(1, 7))
OUTCOMES = ("sorry.wav", "correct.wav")
HINTS = ("high.wav", "low.wav")


def number_cue(number: int) -> str:
    return f"{number}.wav"


def start_game_and_wait(s: Session, pack=None) -> Program:
    """Starts the game and returns once its first game has begun ("1.wav" has ended)."""
    game = s.start_game(pack)
    s.wait_game_window(game)
    s.wait_cue("1.wav", after=0, timeout=15, ended=True, program=game)
    return game


def select(s: Session, game: Program, selected: int, number: int) -> int:
    """Steps with Up or Down from the selected number to another, hearing each number's cue
    start; returns the number now selected."""
    while selected != number:
        step = 1 if number > selected else -1
        selected += step
        at = s.press("Up" if step > 0 else "Down", expect=number_cue(selected))
        s.wait_cue(number_cue(selected), after=at, program=game)
    return selected


def guess(s: Session, game: Program) -> tuple[float, Cue]:
    """Presses Enter; returns when it was sent and the first cue of the answer, "sorry.wav" or
    "correct.wav"."""
    at = s.press("Return")
    return at, s.wait_cue(OUTCOMES, after=at, program=game)


def hint_after(s: Session, game: Program, sorry: Cue) -> Cue:
    """The "high.wav" or "low.wav" after a "sorry.wav", once it has ended."""
    return s.wait_cue(HINTS, after=sorry.start, timeout=8, ended=True, program=game)


def question_after(s: Session, game: Program, earlier: Cue) -> Cue:
    """Waits for the play-again question after a cue: "playagain.wav" ends and "yes.wav" starts;
    returns that "yes.wav". The question is open, with yes chosen, from then on."""
    ask = s.wait_cue("playagain.wav", after=earlier.start, timeout=8, ended=True, program=game)
    return s.wait_cue("yes.wav", after=ask.start, program=game)


def won_after(s: Session, game: Program, correct: Cue) -> Cue:
    """The rest of a win after "correct.wav"; returns the "yes.wav" that opens the question."""
    win = s.wait_cue(WIN_CUES, after=correct.start, timeout=8, ended=True, program=game)
    return question_after(s, game, win)


def lost_after(s: Session, game: Program, hint: Cue) -> Cue:
    """The end of a lost game after its last hint; returns the question's "yes.wav"."""
    over = s.wait_cue("GameOver.wav", after=hint.start, timeout=8, ended=True, program=game)
    return question_after(s, game, over)


def play_again(s: Session, game: Program):
    """Enter in the question with yes chosen: waits until the new game has begun."""
    at = s.press("Return")
    selected = s.wait_cue("selected.wav", after=at, program=game)
    s.wait_cue("1.wav", after=selected.start, timeout=8, ended=True, program=game)


def escape_and_end(s: Session, game: Program, within: float = 5) -> float:
    """Ends the game with Escape; checks the exit status 0 and returns when Escape was sent."""
    sent = s.press("Escape")
    s.expect_exit(game, 0, within, "exit status after Escape")
    return sent
