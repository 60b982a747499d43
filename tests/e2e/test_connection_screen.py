"""The built-in connection screen, seen while the workspace cannot be reached."""

import accessibility
import desktop
from observations import CONNECT_FAILURE, connection_screen, wait_for_failure

PAGE = "#efece3"
CARD = "#fffefb"


def test_connection_screen_stays_while_the_workspace_is_down(launch, screenshot):
    # No server at all: the workspace host refuses every connection.
    program = launch()
    program.window()
    screen = wait_for_failure(program.pid)
    assert screen, "the connection screen never showed a failure"
    assert (screen.error, screen.status) == (CONNECT_FAILURE, "")

    tree = accessibility.tree(program.pid)
    words = {node.text for node in tree.walk()}
    assert {"Quenlix", "Your work, connected."} <= words
    document = [d for d in tree.find(role="document web") if connection_screen(d)][0]
    card = document.find(role="landmark")[0]
    shot = screenshot("connection-screen")
    middle = card.y + card.height // 2
    assert desktop.pixel(shot, card.x + 8, middle) == CARD
    assert desktop.pixel(shot, document.x + 8, middle) == PAGE
    assert program.running()
