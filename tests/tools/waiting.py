"""Waiting, in a test, for what a tool under test does in its own time."""
import time


def came_true(condition, seconds):
    """Whether condition() held within seconds, asked every 20 ms."""
    deadline = time.time() + seconds
    while not condition():
        if time.time() > deadline:
            return False
        time.sleep(0.02)
    return True
