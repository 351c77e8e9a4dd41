"""What the host writes that the drivers read back: its log (through the zubase stand-in, six '|'-separated
fields a line: the category second, the text last) and its JSON commands to the client."""
import json
import os


def records(path):
    """The log as (category, text) pairs, the stand-in's escapes kept as written; none for a missing file."""
    out = []
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                fields = line.rstrip("\n").split("|", 5)
                if len(fields) == 6:
                    out.append((fields[1], fields[5]))
    return out


def lines(path):
    """The log as 'category|text' lines."""
    return ["%s|%s" % record for record in records(path)]


def client_json(command, argument):
    """A JSON command message as the host writes it for the client."""
    return json.dumps({"Cmd": command, "Args": [argument]}, separators=(",", ":"), ensure_ascii=False)
