"""What the host writes that the drivers read back: its log (through the zubase stand-in, six '|'-separated
fields a line: the category second, the text last) and its JSON commands to the client; and the environment that
says where a host run writes them."""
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


def host_env(prefix, host, control):
    """The environment of a host (`host`, a path on this side) started by a host client in `prefix`, and the files
    it writes there by name: its log ("log"), the crash journal ("crash") and the CEF stand-in's journal ("cef").
    `control` names the stand-in's control channel, one per run."""
    paths = {k: os.path.join(prefix.work, k + ".txt") for k in ("log", "crash", "cef")}
    env = {
        "TALVOHOST": prefix.windows(host),
        "ZUBASE_LOG_FILE": prefix.windows(paths["log"]),
        "ZUBASE_LOG_LEVEL": "1",
        "CRASHREPORT_JOURNAL": prefix.windows(paths["crash"]),
        "TALVO_CEF_JOURNAL": prefix.windows(paths["cef"]),
        "TALVO_CEF_CONTROL": control,
        "APPLICATION_ROOT_PATH": prefix.windows(os.path.join(os.environ["TALVO_BINARY_DIR"],
                                                             "platform/talvoplatformsdk")),
    }
    return env, paths
