"""The plug-event fuzzer of the USB serial lane: the host's half.

Each sequence is made from a seed: which of three adapters are plugged in when the program
starts (port 1 opens the first of them, /dev/ttyUSB0: the unit's adapter), how the unit behaves,
and, run after run, which adapters are plugged in, pulled out or plugged in again at which
moment. The checks in the guest play it (tests/usb-vm/guest-checks.sh, fuzz_sequence), and the
host checks afterwards that no other adapter received a byte.

The adapters: A and B with serial numbers of their own, N with none; each has its own socket on
the xHCI controller, and A and B may come back in a spare one (N, without a serial number, is
the adapter in its socket: elsewhere it would be another device). The unit behind the first
adapter is answering (every line confirms), silent, or gone (silent, and its adapter is pulled
out at some moment and never comes back). The others answer whatever reaches them.

The moments: P, the protocol wait (once the unit has seen the protocol codes); B, the baud-rate
wait (once it has seen the baud-rate codes); R, at the retry prompt; S, as the retry starts (an
empty line sent, and at once the event, racing the program's opening).

A plan is one line of words:

    seed=S index=I behaviour=silent unit=A start=A,B
    R:unplug:B  S:plug:N:3  P:replug:B:4  B:unplug:A     events of a run, in order, then
    expect:run | expect:missing | expect:any            how the run ends: a panel (or the end
                                                        of the program), the unit reported
                                                        missing, or either
    ...
    end:0 | end:1 | end:01                              the exit status (q is sent when the
                                                        program still runs)

The same seed, index and count give the same plan. A plan makes sure its events happen: an event
of P and B only in a run that certainly happens (the unit's adapter present when it starts),
and B only when the unit was not pulled out in P. Over six sequences or more every action
meets every moment at least once: the twelve (action, moment) pairs are shared out among the
sequences (see required_pairs), and the behaviours take turns.
"""

import random

ADAPTERS = {"A": ("CIDFA", "1"), "B": ("CIDFB", "2"), "N": ("", "3")}
SPARE = "4"
MOMENTS = "PBRS"
ACTIONS = ("plug", "unplug", "replug")
BEHAVIOURS = ("answering", "silent", "gone")
PAIRS = [(action, moment) for action in ACTIONS for moment in MOMENTS]
NAMES = {"P": "the protocol wait", "B": "the baud-rate wait", "R": "the retry prompt",
         "S": "the retry's start"}


def required_pairs(index, count):
    """The (action, moment) pairs that sequence index of count must hold: the twelve shared
    out over the first min(count, 12) sequences, and again over the next ones (at least six
    shares, so that no sequence needs more adapters than there are)."""
    shares = min(max(count, 6), len(PAIRS))
    return [pair for j, pair in enumerate(PAIRS) if j % shares == index % shares]


class Planner:
    """Builds a plan, keeping track of where each adapter is."""

    def __init__(self, rnd, behaviour, start, required):
        self.rnd = rnd
        self.behaviour = behaviour
        self.unit = start[0]
        self.where = {x: ADAPTERS[x][1] for x in start}  # adapter -> socket
        self.seen = set(start)
        self.gone = False
        self.left = list(required)
        self.words = []

    def present(self):
        """The unit's adapter is there for port 1: plugged in, and in its own socket when it
        has no serial number."""
        socket_ = self.where.get(self.unit)
        serial, own = ADAPTERS[self.unit]
        return socket_ is not None and (bool(serial) or socket_ == own)

    def options(self, action):
        """What the action can do now to an adapter other than the unit's: (adapter, socket)."""
        spare_free = SPARE not in self.where.values()
        found = []
        for x, (serial, own) in sorted(ADAPTERS.items()):
            if x == self.unit:
                continue
            if action == "plug" and x not in self.seen:
                found.append((x, own))
            elif action == "unplug" and x in self.where:
                found.append((x, ""))
            elif action == "replug" and x in self.seen and x not in self.where:
                found.append((x, own))
                if serial and spare_free:
                    found.append((x, SPARE))
        return found

    def apply(self, moment, action, x, socket_=""):
        if action == "unplug":
            del self.where[x]
            if x == self.unit and self.behaviour == "gone":
                self.gone = True
        else:
            self.where[x] = socket_ or ADAPTERS[x][1]
            self.seen.add(x)
        if (action, moment) in self.left:
            self.left.remove((action, moment))
        self.words.append("%s:%s:%s%s" % (moment, action, x, ":" + socket_ if socket_ else ""))

    def unit_events(self, moment, last, run_left):
        """The unit's own events at this moment: (action, socket) or None. The answering unit
        fails every run but the last (pulled out in P or B, or missing); the silent one comes
        and goes; the gone one leaves once the plan needs no more runs."""
        rnd, unit = self.rnd, self.unit
        if unit in self.where:
            if self.behaviour == "answering" and moment in "PB" and not last:
                b_left = any(m == "B" for _, m in self.left)
                if moment == "B" or (not b_left and rnd.random() < 0.5):
                    return ("unplug", "")
            elif self.behaviour == "silent" and not last and rnd.random() < 0.25:
                if moment in "RS" or rnd.random() < 0.5:
                    return ("unplug", "")
            elif self.behaviour == "gone" and not self.left and rnd.random() < 0.5:
                return ("unplug", "")
            return None
        if self.gone or moment in "PB":
            return None
        serial, own = ADAPTERS[unit]
        needed = run_left or (last and self.behaviour == "answering")
        if moment == "R" and (needed or rnd.random() < 0.5):
            return ("replug", own)
        if moment == "S" and self.behaviour != "answering" and rnd.random() < 0.4:
            return ("replug", SPARE if serial and SPARE not in self.where.values()
                    and rnd.random() < 0.5 else own)
        return None


def attempt(rnd, behaviour, required):
    """One try at a plan; None when it does not find room for every required pair."""
    names = sorted(ADAPTERS)
    rnd.shuffle(names)
    plugs = sum(1 for action, _ in required if action == "plug")
    start = names[:rnd.randint(1, len(names) - plugs)]
    p = Planner(rnd, behaviour, start, required)
    runs = rnd.randint(2, 4)
    for r in range(1, 9):
        last = r >= runs and not p.left and (behaviour != "gone" or p.gone)
        raced = False
        run = None
        for moment in ("SPB" if r == 1 else "RSPB"):
            if moment == "P":
                run = p.present() and not raced
            if moment in "PB" and not (run and p.present()):
                continue
            touched = set()
            if not (r == 1 and moment == "S"):  # the program's first opening keeps its unit
                run_left = any(m in "PB" for _, m in p.left)
                event = p.unit_events(moment, last, run_left)
                if event:
                    p.apply(moment, event[0], p.unit, event[1] if event[0] != "unplug" else "")
                    touched.add(p.unit)
                    raced = raced or moment == "S"
            wanted = [a for a, m in p.left if m == moment]
            if rnd.random() < 0.15:
                wanted.append(rnd.choice(ACTIONS))
            if any(a == "replug" for a, _ in p.left) and not p.options("replug"):
                # Something to put back later: another adapter out now.
                wanted.insert(0, "unplug")
            for action in wanted:
                choices = [c for c in p.options(action) if c[0] not in touched]
                if choices:
                    x, socket_ = rnd.choice(choices)
                    p.apply(moment, action, x, socket_)
                    touched.add(x)
        if raced:
            p.words.append("expect:any")
            if behaviour == "answering" and p.present():
                return start, p.words + ["end:01"]
        elif run:
            p.words.append("expect:run")
            if behaviour == "answering" and p.present():
                return (start, p.words + ["end:0"]) if not p.left else None
        else:
            p.words.append("expect:missing")
        if r >= runs and not p.left and behaviour != "answering" and \
                (behaviour != "gone" or p.gone):
            return start, p.words + ["end:1"]
    return None


def plan(seed, index, count):
    """The plan of sequence index (0-based) of count, as one line."""
    behaviour = BEHAVIOURS[index % len(BEHAVIOURS)]
    required = required_pairs(index, count)
    for n in range(200):
        rnd = random.Random("%d-%d-%d" % (seed, index, n))
        made = attempt(rnd, behaviour, required)
        if made:
            start, words = made
            return " ".join(["seed=%d" % seed, "index=%d" % index, "behaviour=%s" % behaviour,
                             "unit=%s" % start[0], "start=%s" % ",".join(start)] + words)
    raise RuntimeError("no plan holds %s (seed %d, sequence %d)" % (required, seed, index))


def pairs_of(plan_text):
    """The (action, moment) pairs a plan holds."""
    found = set()
    for word in plan_text.split():
        parts = word.split(":")
        if len(parts) >= 3 and parts[0] in MOMENTS:
            found.add((parts[1], parts[0]))
    return found


class Fuzz:
    """The sequences of a lane, and what the host checks of each."""

    def __init__(self, seed, count):
        self.seed = seed
        self.count = count
        self.plans = [plan(seed, i, count) for i in range(count)]
        self.done = set()  # (action, moment) pairs that happened
        self.current = None

    def handle(self, lane, verb, name, rest):
        if verb == "fuzz-count":
            return "ok %d" % self.count
        if verb == "fuzz-plan":
            self.current = int(name)
            return "ok " + self.plans[self.current]
        if verb == "ev":
            # ev MOMENT ACTION X [SOCKET]
            moment = name
            words = rest.split()
            action, x = words[0], words[1]
            unit = lane.units.get("f" + x)
            if unit is None:
                return "err no adapter %s" % x
            if action == "unplug":
                lane.unplug(unit)
                answer = "ok"
            else:
                socket_ = words[2] if len(words) > 2 else ADAPTERS[x][1]
                answer = lane.plug(unit, ADAPTERS[x][0], socket_)
            if moment in MOMENTS and answer == "ok":
                self.done.add((action, moment))
            return answer
        if verb == "fuzz-check":
            # Bytes reached the unit's adapter (port 1 opened it first) and no other.
            unit = name
            got = {}
            for x in sorted(ADAPTERS):
                adapter = lane.units.get("f" + x)
                if adapter:
                    adapter.pump()
                    got[x] = adapter.received
            wrong = ["%s received %d bytes" % (x, n) for x, n in got.items() if x != unit and n]
            if not got.get(unit):
                wrong.append("the unit's adapter %s received nothing" % unit)
            return "err " + "; ".join(wrong) if wrong else "ok"
        if verb == "fuzz-coverage":
            missing = [p for p in PAIRS if p not in self.done]
            if missing:
                return "err never done: " + ", ".join(
                    "%s in %s" % (a, NAMES[m]) for a, m in missing)
            return "ok"
        return "err unknown request %s" % verb


if __name__ == "__main__":
    import sys
    seed = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 6
    for i in range(count):
        print(plan(seed, i, count))
