#!/usr/bin/env python3
"""The wine prefix's lock and the scripts' jobs, for scripts/common.sh.

    wine_supervisor.py prepare [--no-idle]
        Checks the prefix that WINEPREFIX names (making it, or making it
        afresh when it is the scripts' own), then holds it for the script:
        until the script's pipe on standard input ends, or a signal comes.
        Says on standard output, a line each: "doing <what>" as it goes,
        then "ready", or "stopped <why>" (the why has been said on standard
        error).
    wine_supervisor.py job [--wine] COMMAND...
        Runs a job (a program or a function of common.sh) in a session of
        its own and waits for it and for what it left; with --wine it holds
        the prefix's lock meanwhile. Its status is the job's.

Every signal that stops a run (SIGINT, SIGTERM, SIGHUP) only notes that it
came: the supervisor acts on it at its next wait, and every wait is short.
"""
import errno
import fcntl
import os
import pwd
import re
import select
import signal
import stat
import subprocess
import sys
import tempfile
import time

CHECK = ["wine", "cmd", "/c", "exit", "0"]
# The wine server and its services serve every wine process of the prefix,
# whichever job started them: ending a job that holds the lock shared never
# ends them.
SERVER = re.compile(
    r"(.*/)?wineserver(64)?|c:\\windows\\system32\\(explorer|services|winedevice|plugplay|svchost|rpcss"
    r"|wineboot|winemenubuilder)\.exe")
# Each job's processes carry its token in this variable, inherited by all
# they start: a process that left the job's session or group is still the
# job's. A job started inside a job adds its own token to the list.
TOKENS = "QV_JOBS"
MADE, MAKING = "made", "being made"


def number(name, default):
    try:
        return float(os.environ.get(name, default))
    except ValueError:
        return float(default)


STOP_GRACE = 3  # a process's SIGTERM to its SIGKILL
LEFT_WAIT = number("QV_LEFT_WAIT", 10)  # for what a job's command left running
CHECKS = int(number("QV_WINE_CHECKS", 3))
CHECK_PAUSE = number("QV_WINE_CHECK_PAUSE", 2)


def say(text):
    try:
        sys.stderr.write(text + "\n")
        sys.stderr.flush()
    except (OSError, ValueError):
        pass


def plain(text):
    """A text without what a terminal would act on."""
    return "".join(c if c.isprintable() else "?" for c in text)


class Stop(Exception):
    """A signal came: the run ends."""


class Refused(Exception):
    """The prefix cannot be used: what is wrong, and what to try."""


class Signals:
    """Notes the signals that stop a run, and wakes every wait on them and
    on the end of a child (through a pipe, so that none is missed)."""

    def __init__(self):
        self.came = 0
        self.wake, write = os.pipe2(os.O_NONBLOCK | os.O_CLOEXEC)
        signal.set_wakeup_fd(write, warn_on_full_buffer=False)
        for number_ in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(number_, self.note)
        signal.signal(signal.SIGCHLD, lambda *_: None)

    def note(self, number_, _frame):
        self.came = self.came or number_

    def check(self):
        if self.came:
            raise Stop()

    def pause(self, seconds, also=()):
        """Waits up to seconds (None: for ever) for a signal or for one of
        the descriptors to be readable; gives those that are."""
        ready = select.select([self.wake, *also], [], [], seconds)[0]
        try:
            while os.read(self.wake, 256):
                pass
        except BlockingIOError:
            pass
        return [fd for fd in ready if fd != self.wake]


def processes_of(token, spare):
    """The running processes that carry the token, each as (pid, start
    time, command line), so that a number used again is not taken for the
    same process, and a process that starts another program is another (a
    signal that came before may not have reached the program); with spare,
    but the wine server and its services."""
    found = []
    needle, variable = token.encode(), f"{TOKENS}=".encode()
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as f:
                environ = f.read()
            if needle not in environ or not any(item.startswith(variable) and needle in item[len(variable):].split()
                                                for item in environ.split(b"\0")):
                continue
            with open(f"/proc/{name}/stat", "rb") as f:
                fields = f.read().rsplit(b")", 1)[1].split()
            if fields[0] in (b"Z", b"X"):
                continue
            with open(f"/proc/{name}/cmdline", "rb") as f:
                command = f.read()
        except (OSError, IndexError):
            continue
        program = command.split(b"\0", 1)[0].decode(errors="replace")
        if not (spare and SERVER.fullmatch(program.lower())):
            found.append((int(name), fields[19], command))
    return found


class Job:
    """A command in a session of its own (so that neither a terminal's
    Ctrl-C nor a kill of the script's group reaches it by itself), its
    processes marked with a token of its own."""

    def __init__(self, signals, argv, env=None, **options):
        self.signals = signals
        self.argv = argv
        self.token = f"{os.getpid()}-{os.urandom(6).hex()}"
        env = dict(os.environ if env is None else env)
        env[TOKENS] = f"{env.get(TOKENS, '')} {self.token}".strip()
        self.process = subprocess.Popen(argv, start_new_session=True, env=env, **options)

    def processes(self, spare=True):
        """The job's running processes; none only when three scans 20 ms
        apart find none: a process shows no environment for an instant
        while it starts another program."""
        for _ in range(3):
            if found := processes_of(self.token, spare):
                return found
            self.signals.pause(0.02)
        return []

    def status(self):
        code = self.process.returncode
        return 128 - code if code < 0 else code

    def wait(self, seconds=None, stoppable=True):
        """The command's status, or None when it still runs after seconds.
        A stop that comes meanwhile raises Stop (the job still runs)."""
        end = None if seconds is None else time.monotonic() + seconds
        while self.process.poll() is None:
            if stoppable:
                self.signals.check()
            left = None if end is None else end - time.monotonic()
            if left is not None and left <= 0:
                return None
            self.signals.pause(0.5 if left is None else min(left, 0.5))
        return self.status()

    def end(self, spare=True):
        """Ends the job's processes: each gets SIGTERM as soon as a scan
        finds it (the scans go on until none is left, so one started
        meanwhile gets it too), and SIGKILL when it is still there
        STOP_GRACE seconds after its SIGTERM (a wine program blocked on a
        pipe may not end otherwise). One that not even SIGKILL ends (stuck
        in the kernel) is not waited for beyond 10 s more."""
        asked = {}
        give_up = time.monotonic() + STOP_GRACE + 10
        while (found := self.processes(spare)) and time.monotonic() < give_up:
            now = time.monotonic()
            for process in found:
                if process not in asked:
                    asked[process] = now
                    self.kill(process[0], signal.SIGTERM)
                elif now - asked[process] >= STOP_GRACE:
                    self.kill(process[0], signal.SIGKILL)
            self.process.poll()
            self.signals.pause(0.02)
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    @staticmethod
    def kill(pid, number_):
        try:
            os.kill(pid, number_)
        except OSError:
            pass

    def finish(self):
        """Waits for the command and for every process it left; those still
        there LEFT_WAIT seconds after the command ended are ended, which is
        said."""
        status = self.wait()
        end = time.monotonic() + LEFT_WAIT
        while left := self.processes():
            self.signals.check()
            if time.monotonic() >= end:
                say(f"The job '{' '.join(self.argv)}' left processes behind ({' '.join(str(p[0]) for p in left)}); they are ended.")
                self.end()
                break
            self.signals.pause(0.2)
        return status


def kind_of(mode):
    for test, what in ((stat.S_ISREG, "regular file"), (stat.S_ISDIR, "folder"),
                       (stat.S_ISFIFO, "fifo"), (stat.S_ISSOCK, "socket"),
                       (stat.S_ISCHR, "character device"), (stat.S_ISBLK, "block device")):
        if test(mode):
            return what
    return "file"


def link_or_kind(path):
    """What is at a path, not following a link: ("link", its target) or
    ("a fifo", None) and the like."""
    st = os.lstat(path)
    if stat.S_ISLNK(st.st_mode):
        return "link", os.readlink(path)
    return f"a {kind_of(st.st_mode)}", None


def owner(uid):
    try:
        return pwd.getpwuid(uid).pw_name
    except KeyError:
        return f"user {uid}"


class Prefix:
    """The prefix as WINEPREFIX names it (common.sh has taken off a
    trailing slash), and where it really is: a WINEPREFIX that is a link to
    a folder is locked, checked and made as the folder it leads to, so that
    runs that name one prefix two ways keep each other out.

    The scripts' own prefixes are a cache: the default one, and any that
    they made, which has their mark beside it (<prefix>.state, "being made"
    from the start of a making to its end, then "made"). One of their own
    that does not work, or whose making did not end, is removed and made
    again; any other prefix is only checked and used."""

    def __init__(self, signals):
        self.signals = signals
        self.named = os.environ.get("WINEPREFIX", "")
        self.path = self.named
        if os.path.isabs(self.named) and os.path.islink(self.named) and os.path.isdir(self.named):
            self.path = os.path.realpath(self.named)
        self.lock_path = self.path + ".lock"
        self.state_path = self.path + ".state"
        self.lock = None
        self.alone = False
        self.jobs = []  # the running wine commands, ended on a stop
        self.said_waiting = False
        self.waited_alone = False
        self.fails = 0
        self.failure = ""
        self.env = dict(os.environ, WINEPREFIX=self.path)
        # One wine server per prefix: no wine command sees TMPDIR, under
        # which this wine keeps its server's socket.
        self.env.pop("TMPDIR", None)

    def refuse(self, what, advice):
        raise Refused(f"the wine prefix {self.named} {what}", advice)

    # The place of the prefix, and whose it is

    def check_place(self):
        """The prefix must be an absolute path (wine refuses a relative
        one) with a folder of the user's own or nothing at it: anything else
        is someone's, which the scripts leave as it is."""
        if not os.path.isabs(self.named):
            here = os.environ.get("PWD") or os.getcwd()
            self.refuse("does not work: it is not an absolute path, which wine refuses",
                        f"Set WINEPREFIX to an absolute path, such as {here}/{self.named}.")
        try:
            st = os.stat(self.path) if os.path.isdir(self.named) else os.lstat(self.named)
        except (FileNotFoundError, NotADirectoryError):
            st = None
        if st is not None and not stat.S_ISDIR(st.st_mode):
            what, target = link_or_kind(self.named)
            if target is None:
                what = f"there is {what} at its place, not a folder"
            elif os.path.exists(self.named):
                what = f"there is a symbolic link at its place, to {target}, which is a {kind_of(os.stat(self.named).st_mode)}, not a folder"
            else:
                what = f"there is a symbolic link at its place, to {target}, which leads nowhere"
            self.refuse(f"cannot be used: {what}", "It is left as it is: move it away, or set WINEPREFIX to another path.")
        if st is not None and st.st_uid != os.geteuid():
            self.refuse(f"cannot be used: it is {owner(st.st_uid)}'s, and wine refuses a prefix that is not owned by you",
                        "It is left as it is: set WINEPREFIX to a prefix of yours.")
        folder = os.path.dirname(self.path)
        try:
            os.makedirs(folder, exist_ok=True)
        except OSError as error:
            why = os.strerror(errno.ENOTDIR) if isinstance(error, FileExistsError) else error.strerror
            self.refuse(f"cannot be used: its folder {folder} cannot be made ({why})",
                        "Set WINEPREFIX to a prefix in a folder of yours.")

    def state(self):
        """The scripts' mark beside the prefix: its text, or None when there
        is none (or something that is no regular file of the user's)."""
        try:
            fd = os.open(self.state_path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
        except OSError:
            return None
        try:
            st = os.fstat(fd)
            if not stat.S_ISREG(st.st_mode) or st.st_uid != os.geteuid():
                return None
            return os.read(fd, 64).decode(errors="replace").strip()
        finally:
            os.close(fd)

    def set_state(self, text):
        fd = os.open(self.state_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC,
                     0o644)
        try:
            os.write(fd, (text + "\n").encode())
        finally:
            os.close(fd)

    def ours(self):
        default = os.environ.get("QV_OWN_PREFIX")
        return self.state() is not None or (self.named == default and not os.path.islink(self.named))

    def finished(self):
        """A folder at the prefix's place whose making (if the scripts made
        it) has ended."""
        return os.path.isdir(self.path) and self.state() in (None, MADE)

    # The lock

    def open_lock(self):
        """Opens the lock file, made when missing, without following a link
        and without blocking (a fifo would never answer): only a regular
        file of the user's own is a lock; anything else at its place is
        refused and left as it is. The lock is only read: flock needs no
        more."""
        lock = self.lock_path
        leave = "It is left as it is: move it away while no run uses the prefix, and the next run makes the lock."
        try:
            st = os.lstat(lock)
        except (FileNotFoundError, NotADirectoryError):
            st = None
        if st is not None and not stat.S_ISREG(st.st_mode):
            self.refuse_lock(leave)
        try:
            fd = os.open(lock, os.O_RDONLY | os.O_CREAT | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC, 0o644)
        except OSError as error:
            if error.errno == errno.ELOOP:
                self.refuse_lock(leave)
            if st is None:
                self.refuse(f"cannot be used: its lock {lock} cannot be made in {os.path.dirname(lock)} ({error.strerror})",
                            "Set WINEPREFIX to a prefix in a folder of yours.")
            self.refuse(f"cannot be used: its lock {lock} cannot be opened ({error.strerror})",
                        "Make it readable again while no run uses the prefix.")
        st = os.fstat(fd)
        if not stat.S_ISREG(st.st_mode) or st.st_uid != os.geteuid():
            os.close(fd)
            if stat.S_ISREG(st.st_mode):
                self.refuse(f"cannot be used: its lock {lock} is {owner(st.st_uid)}'s, not yours",
                            "It is left as it is: set WINEPREFIX to a prefix in a folder of yours.")
            self.refuse_lock(leave)
        self.lock = fd

    def refuse_lock(self, leave):
        what, target = link_or_kind(self.lock_path)
        if target is not None:
            what = f"a symbolic link (to {target}), which a lock never is"
        else:
            what += ", not a file"
        self.refuse(f"cannot be used: its lock {self.lock_path} is {what}", leave)

    def say_waiting(self, text):
        if not self.said_waiting:
            self.said_waiting = True
            say(f"Waiting for the wine prefix {text}")

    def users(self):
        """The processes that hold the lock, from the kernel's list of
        locks (/proc/locks: its device as major:minor in hex, and inode)."""
        st = os.fstat(self.lock)
        key = f"{os.major(st.st_dev):02x}:{os.minor(st.st_dev):02x}:{st.st_ino}"
        pids = set()
        try:
            with open("/proc/locks") as f:
                for fields in (line.split() for line in f if "->" not in line):
                    if fields[1:2] == ["FLOCK"] and fields[5:6] == [key] and fields[4] not in ("0", str(os.getpid())):
                        pids.add(int(fields[4]))
        except (OSError, IndexError, ValueError):
            pass
        return ", ".join(f"process {pid}" for pid in sorted(pids)) or "another run"

    def try_lock(self, mode):
        try:
            fcntl.flock(self.lock, mode | fcntl.LOCK_NB)
            return True
        except BlockingIOError:
            return False

    def lock_shared(self):
        """Takes the lock shared; a run that has to wait (while another
        makes the prefix) says so once, naming the processes it waits for."""
        self.alone = False
        if self.try_lock(fcntl.LOCK_SH):
            return
        self.say_waiting(f"{self.named}: {self.users()} is making it; this run goes on when that is done.")
        while not self.try_lock(fcntl.LOCK_SH):
            self.signals.pause(0.2)
            self.signals.check()

    def identity(self):
        try:
            st = os.stat(self.path)
            return st.st_dev, st.st_ino, self.state()
        except OSError:
            return None, None, self.state()

    def lock_alone(self):
        """Takes the lock alone, once no other run uses the prefix; gives
        False, holding nothing, as soon as the prefix has changed (another
        run made it), so that this run checks it again instead of waiting
        for the other's end."""
        found = self.identity()
        self.waited_alone = False
        if not self.try_lock(fcntl.LOCK_EX):
            self.waited_alone = True
            if found[0] is None:
                self.say_waiting(f"{self.named}: {self.users()} is making it; this run goes on when that is done.")
            else:
                self.say_waiting(f"{self.named}, which does not work here: it is in use by {self.users()}; "
                                 "this run makes it afresh when no other run uses it.")
            while not self.try_lock(fcntl.LOCK_EX):
                self.signals.pause(0.2)
                self.signals.check()
                if self.identity() != found:
                    return False
        self.alone = True
        return True

    # Wine

    def run(self, argv, seconds=None, **options):
        """A command on the prefix as a job of its own; its status, 124
        when it did not end within seconds."""
        job = Job(self.signals, argv, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, **options)
        self.jobs.append(job)
        status = job.wait(seconds)
        if status is None:
            job.end(spare=not self.alone)
            status = 124
        if not job.processes():
            self.jobs.remove(job)
        return status

    def works(self):
        """A prefix works when a trivial program runs in it and exits 0 (cmd
        needs its kernel32.dll, which a half-made prefix lacks). Wine now and
        then fails to start a process on a loaded machine, so a failed check
        is tried again, CHECKS times CHECK_PAUSE seconds apart. Wine's words
        go through a file: the wine server that the check starts outlives it
        and would keep a pipe open."""
        self.fails, self.failure = 0, ""
        for attempt in range(1, max(CHECKS, 1) + 1):
            with tempfile.TemporaryFile() as said:
                status = self.run(CHECK, 300, stderr=said)
                said.seek(0)
                lines = [line.strip() for line in said.read(65536).decode(errors="replace").splitlines()]
            if status == 0:
                return True
            last = [line for line in lines if line]
            self.fails = attempt
            self.failure = f"'{' '.join(CHECK)}' ended with status {status}" + (f" ({plain(last[-1])})" if last else "")
            if attempt < CHECKS:
                end = time.monotonic() + CHECK_PAUSE
                while (left := end - time.monotonic()) > 0:
                    self.signals.pause(left)
                    self.signals.check()
        return False

    def say_retried(self):
        if self.fails:
            times = {1: "once", 2: "twice"}.get(self.fails, f"{self.fails} times")
            say(f"The check of the wine prefix {self.named} failed {times} before it passed: {self.failure}.")

    def make(self, tell, why):
        """Makes the prefix: marks it as being made, ends its wine server
        (and with it every wine process of the prefix: with the lock held
        alone, none is another run's, but one of a making whose supervisor
        was killed outright may be), removes what is there, makes it with
        wineboot and checks it; only a prefix that passed is marked as made,
        so a making stopped at any instant is made again by the next run.
        Gives None, or how the check of the new prefix failed."""
        tell("doing the making of the wine prefix")
        self.set_state(MAKING)
        self.run(["wineserver", "-k"], 60, stderr=subprocess.DEVNULL)
        self.run(["wineserver", "-w"], 60, stderr=subprocess.DEVNULL)
        if os.path.lexists(self.path):
            if self.run(["rm", "-rf", "--", self.path]) != 0:
                self.refuse("does not work and cannot be removed to be made afresh",
                            "Delete it while no run uses it; the next run makes it again.")
        self.run(["wineboot", "-i"], 300, stderr=subprocess.DEVNULL)
        if not self.works():
            return self.failure
        self.set_state(MADE)
        if why:
            say(f"The wine prefix {self.named} {why}; it is made afresh.")
        return None

    def end_jobs(self):
        for job in self.jobs:
            job.end(spare=not self.alone)
        self.jobs = []


def prepare(signals, idle, tell):
    """Checks the prefix (and makes it, or makes it afresh) with the lock
    held as the steps need; on success, holds it shared for the script."""
    prefix = Prefix(signals)
    try:
        try:
            prefix.check_place()
            prefix.open_lock()
            failure = hold(prefix, tell)
            if failure is not None:
                say(f"STOPPED: wine itself does not start: {failure}, even in a wine prefix made afresh "
                    f"({prefix.named}). Try 'wine --version' to see whether wine runs at all, and "
                    f"'WINEPREFIX={prefix.named} wineboot -i' to see wine's own message.")
                tell("stopped wine does not start")
                return 1
        except Refused as refusal:
            what, advice = refusal.args
            say(f"STOPPED: {what}. {advice}")
            tell(f"stopped {what}")
            return 1
        except OSError as error:
            # What the checks could not foresee (a folder that went away
            # meanwhile, say): said; a making left unfinished is made again.
            prefix.end_jobs()
            what = f"the wine prefix {prefix.named} cannot be used: {error.strerror} ({error.filename})"
            say(f"STOPPED: {what}.")
            tell(f"stopped {what}")
            return 1
        tell("ready")
        keep(prefix, idle)
        return 0
    except Stop:
        prefix.end_jobs()
        return 128 + signals.came


def hold(prefix, tell):
    """The prefix is shared by every checkout on the machine: a run holds
    the lock shared from its check to its end (and each job that uses wine
    until its last process has ended); only making it holds the lock alone.
    Wine runs on a missing or unfinished prefix only under the lock held
    alone, as it would begin to make the prefix itself. Gives None once the
    prefix works, held shared, or how its last check failed."""
    while True:
        prefix.lock_shared()
        finished = prefix.finished()
        if finished and prefix.works():
            prefix.say_retried()
            return None
        if os.path.lexists(prefix.path) and not prefix.ours():
            prefix.refuse(f"does not work: {prefix.failure}; it is not one the scripts made, so they leave it as it is",
                          f"Mend it (for instance 'WINEPREFIX={prefix.named} wineboot -u'), or delete it and the next "
                          "run makes it, or unset WINEPREFIX to use the scripts' own prefix.")
        failure = prefix.failure
        fcntl.flock(prefix.lock, fcntl.LOCK_UN)
        if not prefix.lock_alone():
            continue
        prefix.check_place()
        if prefix.waited_alone and prefix.finished() and prefix.works():
            prefix.say_retried()
            failure = None
        elif not os.path.lexists(prefix.path) or prefix.ours():
            why = None
            if finished:
                why = f"did not work ({failure})"
            elif os.path.lexists(prefix.path):
                why = "was left unfinished by a run that was stopped while it made it"
            failure = prefix.make(tell, why)
            tell("doing the check of the wine prefix")
        else:
            continue  # someone else's since: checked again, and refused
        prefix.lock_shared()
        return failure


def keep(prefix, idle):
    """Holds the prefix until the script's pipe ends or a signal comes.
    One idle wine process (cmd waiting on a pipe of this supervisor's)
    keeps the wine server up meanwhile: started afresh in the middle of
    parallel wine starts, it holds them up for seconds."""
    job = None
    if idle:
        job = Job(prefix.signals, ["wine", "cmd", "/c", "pause"], env=prefix.env, stdin=subprocess.PIPE,
                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        prefix.jobs.append(job)
    while not prefix.signals.came:
        if 0 in prefix.signals.pause(None, also=[0]):
            try:
                if not os.read(0, 4096):
                    break
            except OSError:
                break
    if job is not None:
        job.process.stdin.close()
    prefix.end_jobs()


def job(signals, argv):
    """Runs a job: with --wine it holds the lock shared until the last
    process of the job has ended, so the job may outlive a script killed
    outright and the prefix is not made afresh under it. No process of the
    job gets the lock's descriptor."""
    wine = argv[:1] == ["--wine"]
    argv = argv[1:] if wine else argv
    started = None
    try:
        if wine:
            prefix = Prefix(signals)
            try:
                prefix.open_lock()
            except Refused as refusal:
                say("STOPPED: {}. {}".format(*refusal.args))
                return 1
            except OSError as error:
                say(f"STOPPED: the wine prefix {prefix.named} cannot be used: {error.strerror} ({error.filename}).")
                return 1
            prefix.lock_shared()
        signals.check()
        command = ["bash", "-c", 'source "$1"; shift; "$@"', "qv-job", os.environ["QV_COMMON"], *argv]
        started = Job(signals, command)
        started.argv = argv
        return started.finish()
    except Stop:
        if started is not None:
            started.end()
        return 128 + signals.came


def main(argv):
    # Nothing this process inherited but its standard streams goes on to
    # what it starts, nor stays open here: a pipe of the script's would
    # otherwise outlive the script in a job.
    os.closerange(3, os.sysconf("SC_OPEN_MAX") if os.sysconf("SC_OPEN_MAX") > 0 else 1024)
    signals = Signals()
    if argv[:1] == ["prepare"]:
        out = os.fdopen(1, "w", buffering=1)

        def tell(line):
            try:
                out.write(plain(line) + "\n")  # one line, whatever the prefix's path holds
            except (OSError, ValueError):
                pass
        return prepare(signals, "--no-idle" not in argv, tell)
    if argv[:1] == ["job"] and len(argv) > 1:
        return job(signals, argv[1:])
    say(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
