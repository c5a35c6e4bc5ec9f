"""The tools' argument parser: a refusal is one line naming what was wrong,
then where to read more, not the whole usage."""
import argparse
import sys


class ArgumentParser(argparse.ArgumentParser):
    def __init__(self, **settings):
        # Exact option names only, so that a misspelt one is named, not guessed.
        super().__init__(allow_abbrev=False, **settings)

    def parse_args(self, args=None, namespace=None):
        # An unknown option is named before a missing argument: what was typed
        # wrong matters more than what was left out.
        given = sys.argv[1:] if args is None else list(args)
        for argument in given[:given.index("--")] if "--" in given else given:
            if argument.startswith("-") and argument != "-" and argument.split("=", 1)[0] not in self._option_string_actions:
                self.error(f"unknown option: {argument}")
        return super().parse_args(given, namespace)

    def error(self, message):
        self.exit(2, f"{self.prog}: {message}\nTry '{self.prog} --help'\n")
