#!/usr/bin/env python3
"""The wine prefix's lock and the scripts' jobs, for scripts/common.sh.

    wine_supervisor.py prepare [--no-idle]
        Checks the prefix that WINEPREFIX names (making it, or making it
        afresh), then holds it for the script: until the script's pipe on
        standard input ends, or a signal comes. Says on standard output, a
        line each: "doing <what>" as it goes, then "ready", or "stopped
        <why>" (the why has been said on standard error).
    wine_supervisor.py job [--wine] COMMAND...
        Runs a job (a program or a function of common.sh) in a session of
        its own and waits for it and for what it left; with --wine it holds
        the prefix's lock meanwhile. Its status is the job's.

Every signal that stops a run (SIGINT, SIGTERM, SIGHUP) only notes that it
came: the supervisor acts on it at its next wait, never between a move of
the prefix and the record of it, and every wait is short and bounded, so a
stop ends the jobs and undoes a making within seconds.
"""
import errno
import fcntl
import os
import pwd
import re
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

CHECK = ["wine", "cmd", "/c", "exit", "0"]
# The services of the wine server serve every wine process of the prefix,
# whichever of them started them: ending a job never ends them.
WINE_SERVICE = re.compile(
    r"c:\\windows\\system32\\(explorer|services|winedevice|plugplay|svchost|rpcss"
    r"|wineboot|winemenubuilder)\.exe")


def number(name, default):
    try:
        return float(os.environ.get(name, default))
    except ValueError:
        return float(default)


STOP_GRACE = number("QV_STOP_GRACE", 3)  # SIGTERM to SIGKILL; a stop ends within 5 s
LEFT_WAIT = number("QV_LEFT_WAIT", 10)  # for what a job's command left running
CHECKS = int(number("QV_WINE_CHECKS", 3))
CHECK_PAUSE = number("QV_WINE_CHECK_PAUSE", 2)


def say(text):
    try:
        sys.stderr.write(text + "\n")
        sys.stderr.flush()
    except (OSError, ValueError):
        pass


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


def session_processes(session):
    """The processes of a session that still run, but the wine services."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat", "rb") as f:
                fields = f.read().rsplit(b")", 1)[1].split()
            if int(fields[3]) != session or fields[0] in (b"Z", b"X"):
                continue
            with open(f"/proc/{name}/cmdline", "rb") as f:
                program = f.read().split(b"\0", 1)[0].decode(errors="replace")
        except (OSError, IndexError, ValueError):
            continue
        if not WINE_SERVICE.fullmatch(program.lower()):
            found.append(int(name))
    return found


def signal_each(pids, number_):
    for pid in pids:
        try:
            os.kill(pid, number_)
        except OSError:
            pass


class Job:
    """A command in a session of its own (so that neither a terminal's
    Ctrl-C nor a kill of the script's group reaches it by itself)."""

    def __init__(self, signals, argv, **options):
        self.signals = signals
        self.argv = argv
        self.process = subprocess.Popen(argv, start_new_session=True, **options)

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

    def end(self):
        """Ends the job's processes: SIGTERM, then SIGKILL to those still
        there STOP_GRACE seconds later (a wine program blocked on a pipe may
        not end otherwise)."""
        session = self.process.pid
        signal_each(session_processes(session), signal.SIGTERM)
        end = time.monotonic() + STOP_GRACE
        while (left := session_processes(session)) and time.monotonic() < end:
            self.process.poll()
            self.signals.pause(0.1)
        signal_each(left, signal.SIGKILL)
        end = time.monotonic() + 1
        while session_processes(session) and time.monotonic() < end:
            self.signals.pause(0.05)
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def finish(self):
        """Waits for the command and for every process it left in its
        session; those still there LEFT_WAIT seconds after the command ended
        are ended, which is said."""
        status = self.wait()
        end = time.monotonic() + LEFT_WAIT
        while session_processes(self.process.pid):
            self.signals.check()
            if time.monotonic() >= end:
                left = " ".join(map(str, session_processes(self.process.pid)))
                if left:
                    say(f"The job '{' '.join(self.argv)}' left processes behind ({left}); they are ended.")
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


def plain(text):
    """A note's text without what a terminal would act on."""
    return "".join(c if c.isprintable() else "?" for c in text)


class Notes:
    """The notes of the lock's holders: a file each in <prefix>.holders,
    written once, that its holder keeps locked while it holds the prefix.
    A note whose lock is free is of a holder that has ended (even when
    killed outright); whoever finds one removes it. The notes only name the
    holders: without the folder (something else at its place, say) a run
    goes on and names none."""

    def __init__(self, folder):
        self.dir = None
        self.mine = None
        self.fd = None
        try:
            try:
                os.mkdir(folder, 0o755)
            except FileExistsError:
                pass
            fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW | os.O_CLOEXEC)
            if os.fstat(fd).st_uid != os.geteuid():
                os.close(fd)
            else:
                self.dir = fd
        except OSError:
            pass

    def add(self):
        """Writes this holder's note under a hidden name, locks it, and only
        then gives it its name, so that no reader finds it unlocked."""
        if self.dir is None or self.fd is not None:
            return
        root = os.environ.get("QV_ROOT", "?")
        for _ in range(3):
            name = f"{os.getpid()}.{os.urandom(6).hex()}"
            fd = None
            try:
                fd = os.open("." + name, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o644,
                             dir_fd=self.dir)
                fcntl.flock(fd, fcntl.LOCK_EX)
                os.write(fd, f"process {os.getpid()} (scripts of {root})\n".encode())
                # A reader may have taken the hidden file, still unlocked, for
                # the note of a holder that ended: then it is gone, and this
                # is tried again.
                os.rename("." + name, name, src_dir_fd=self.dir, dst_dir_fd=self.dir)
            except OSError:
                if fd is not None:
                    os.close(fd)
                continue
            self.mine, self.fd = name, fd
            return

    def drop(self):
        if self.fd is None:
            return
        try:
            os.unlink(self.mine, dir_fd=self.dir)
        except OSError:
            pass
        os.close(self.fd)
        self.mine = self.fd = None

    def holders(self):
        """The texts of the notes whose holder runs, but this one's."""
        if self.dir is None:
            return []
        found = []
        try:
            names = sorted(os.listdir(self.dir))
        except OSError:
            return []
        for name in names:
            if name == self.mine or name == "." + (self.mine or ""):
                continue
            try:
                fd = os.open(name, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC,
                             dir_fd=self.dir)
            except OSError:
                continue
            try:
                if not stat.S_ISREG(os.fstat(fd).st_mode):
                    continue
                try:
                    fcntl.flock(fd, fcntl.LOCK_SH | fcntl.LOCK_NB)
                    os.unlink(name, dir_fd=self.dir)
                    continue
                except BlockingIOError:
                    pass
                text = os.read(fd, 4096).decode(errors="replace").split("\n", 1)[0]
                if text and not name.startswith("."):
                    found.append(plain(text))
            except OSError:
                pass
            finally:
                os.close(fd)
        return found


class Prefix:
    """The prefix as WINEPREFIX names it (common.sh has taken off a
    trailing slash), and where it really is: a WINEPREFIX that is a link to
    a folder is locked, checked and moved as the folder it leads to, so that
    runs that name one prefix two ways keep each other out."""

    def __init__(self, signals):
        self.signals = signals
        self.named = os.environ.get("WINEPREFIX", "")
        self.path = self.named
        if os.path.isabs(self.named) and os.path.islink(self.named) and os.path.isdir(self.named):
            self.path = os.path.realpath(self.named)
        self.lock_path = self.path + ".lock"
        self.aside = self.path + ".aside"
        self.broken = self.path + ".broken"
        self.lock = None
        self.notes = None
        self.jobs = []  # the running wine commands, ended on a stop
        self.said_waiting = False
        self.waited_alone = False
        self.making = None  # what an undo puts back: see undo()
        self.fails = 0
        self.failure = ""
        self.env = dict(os.environ, WINEPREFIX=self.path)
        # One wine server per prefix: no wine command sees TMPDIR, under
        # which this wine keeps its server's socket.
        self.env.pop("TMPDIR", None)

    def refuse(self, what, advice):
        raise Refused(f"the wine prefix {self.named} {what}", advice)

    # The place of the prefix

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
        self.notes = Notes(self.path + ".holders")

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
        return ", ".join(self.notes.holders()) or "another run"

    def try_lock(self, mode):
        try:
            fcntl.flock(self.lock, mode | fcntl.LOCK_NB)
            return True
        except BlockingIOError:
            return False

    def lock_shared(self):
        """Takes the lock shared; a run that has to wait (while another
        makes or repairs the prefix) says so once, naming the runs it waits
        for."""
        if self.try_lock(fcntl.LOCK_SH):
            return
        self.say_waiting(f"{self.named}: {self.users()} is making or repairing it; this run goes on when that is done.")
        while not self.try_lock(fcntl.LOCK_SH):
            self.signals.pause(0.2)
            self.signals.check()

    def identity(self):
        try:
            st = os.stat(self.path)
            return (st.st_dev, st.st_ino)
        except OSError:
            return None

    def lock_alone(self):
        """Takes the lock alone, once no other run uses the prefix; gives
        False, holding nothing, as soon as the prefix has changed (another
        run made or repaired it), so that this run checks it again instead
        of waiting for the other's end."""
        found = self.identity()
        self.waited_alone = False
        if self.try_lock(fcntl.LOCK_EX):
            return True
        self.waited_alone = True
        if found is None:
            self.say_waiting(f"{self.named}: {self.users()} is making it; this run goes on when that is done.")
        else:
            self.say_waiting(f"{self.named}, which does not work here: it is in use by {self.users()}; "
                             "this run makes it afresh when no other run uses it.")
        while not self.try_lock(fcntl.LOCK_EX):
            self.signals.pause(0.2)
            self.signals.check()
            if self.identity() != found:
                return False
        return True

    # Wine

    def run(self, argv, seconds=None, stoppable=True, **options):
        """A wine command as a job of its own; its status, 124 when it did
        not end within seconds."""
        job = Job(self.signals, argv, env=self.env, stdin=subprocess.DEVNULL,
                  stdout=subprocess.DEVNULL, **options)
        self.jobs.append(job)
        try:
            status = job.wait(seconds, stoppable)
            if status is None:
                job.end()
                status = 124
            return status
        finally:
            if job.process.returncode is not None and not session_processes(job.process.pid):
                self.jobs.remove(job)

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

    def end_server(self, seconds=10, stoppable=True):
        """Ends the prefix's wine server and with it every wine process of
        the prefix (only with the lock held alone, when they are this
        run's), and waits for its end."""
        self.run(["wineserver", "-k"], seconds, stoppable, stderr=subprocess.DEVNULL)
        self.run(["wineserver", "-w"], seconds, stoppable, stderr=subprocess.DEVNULL)

    # Making

    def check_or_make(self, tell):
        """Makes the prefix when there is none; makes one that does not
        work afresh (wineboot cannot mend a half-made prefix), keeping it
        aside until the new one works, then as <prefix>.broken. When the new
        one does not work either, wine itself does not start: the old
        prefix (or none) is left in its place. Run with the lock held alone.
        A prefix left aside by a run killed outright is put back first, when
        its place is empty."""
        recheck = self.waited_alone
        self.check_place()
        if os.path.isdir(self.aside) and not os.path.lexists(self.path):
            os.rename(self.aside, self.path)
            say(f"The wine prefix {self.named}, which a run that was killed while it made it afresh had left aside as {self.aside}, is put back.")
            recheck = True
        old = None
        if os.path.isdir(self.path):
            if recheck and self.works():
                self.say_retried()
                return
            if os.path.lexists(self.aside):
                self.refuse(f"does not work, and {self.aside} beside it is the prefix as it was before a run that was killed made it afresh",
                            f"Delete the one of the two you do not want to keep: without {self.named} the next run puts {self.aside} back and checks it.")
            old = self.failure
            self.end_server()
            tell("doing the making of the wine prefix")
            try:
                self.making = "aside"  # recorded before the move: see undo()
                os.rename(self.path, self.aside)
            except OSError as error:
                self.making = None
                self.refuse(f"does not work and cannot be set aside to be made afresh ({error.strerror})",
                            "Delete it while no run uses it; the next run makes it again.")
        else:
            tell("doing the making of the wine prefix")
            self.making = "new"
        self.run(["wineboot", "-i"], 300, stderr=subprocess.DEVNULL)
        if not self.works():
            self.undo()
            return self.failure
        if old is not None:
            self.keep_broken()
            say(f"The wine prefix {self.named} did not work ({old}); it is made afresh, and the old one is kept as {self.broken}.")
        self.making = None

    def keep_broken(self):
        """Keeps the old prefix as <prefix>.broken, which holds only the
        latest one."""
        self.making = "checked"  # recorded before the move: see undo()
        shutil.rmtree(self.broken, ignore_errors=True)
        os.rename(self.aside, self.broken)

    def undo(self):
        """Ends an unfinished making (a failed one, or one that a signal
        stopped) from what was recorded before each move: its wine
        processes, which with the lock held alone are this run's, end; the
        old prefix goes back to its place, or to <prefix>.broken once the
        new one has passed its check. The old prefix is never deleted:
        what is at the prefix's place goes only when the old one is aside."""
        making, self.making = self.making, None
        if making is None:
            return
        try:
            self.end_server(2, stoppable=False)
        except OSError:
            pass  # (wineserver could not be started) the old prefix goes back all the same
        try:
            self.put_back(making)
        except OSError:
            pass  # what stays aside is said by the next run

    def put_back(self, making):
        if making == "checked":
            if os.path.isdir(self.aside):
                shutil.rmtree(self.broken, ignore_errors=True)
                os.rename(self.aside, self.broken)
            return
        if making == "aside" and not os.path.isdir(self.aside):
            return  # the move was recorded but not made: the old one is in its place
        if os.path.lexists(self.path):
            shutil.rmtree(self.path, ignore_errors=True)
        if os.path.isdir(self.aside) and not os.path.lexists(self.path):
            os.rename(self.aside, self.path)

    def end_jobs(self):
        for job in self.jobs:
            job.end()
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
                say(f"STOPPED: wine itself does not start: {failure}, even in a wine prefix made afresh; the wine prefix {prefix.named} "
                    f"is left as it was. Try 'wine --version' to see whether wine runs at all, and 'WINEPREFIX={prefix.named} "
                    "wineboot -i' to see wine's own message.")
                tell("stopped wine does not start")
                return 1
        except Refused as refusal:
            what, advice = refusal.args
            say(f"STOPPED: {what}. {advice}")
            tell(f"stopped {what}")
            return 1
        except OSError as error:
            # What the checks could not foresee (a folder that went away
            # meanwhile, say): said, and the making undone.
            prefix.end_jobs()
            prefix.undo()
            what = f"the wine prefix {prefix.named} cannot be used: {error.strerror} ({error.filename})"
            say(f"STOPPED: {what}.")
            tell(f"stopped {what}")
            return 1
        tell("ready")
        keep(prefix, idle)
        return 0
    except Stop:
        prefix.end_jobs()
        prefix.undo()
        return 128 + signals.came
    finally:
        if prefix.notes:
            prefix.notes.drop()


def hold(prefix, tell):
    """The prefix is shared by every checkout on the machine: a run holds
    the lock shared from its check to its end (and each job that uses wine
    until its last process has ended); only making or repairing it holds the
    lock alone. Wine runs on a missing prefix only under the lock held
    alone, as it would begin to make the prefix itself. Gives None once the
    prefix works, held shared, or how its last check failed."""
    while True:
        prefix.lock_shared()
        prefix.notes.add()
        if os.path.isdir(prefix.path) and prefix.works():
            prefix.say_retried()
            if os.path.lexists(prefix.aside):
                say(f"The wine prefix {prefix.named} works; {prefix.aside} beside it is the prefix as it was before a run that was killed "
                    "made it afresh: delete it when you no longer need it.")
            return None
        prefix.notes.drop()
        fcntl.flock(prefix.lock, fcntl.LOCK_UN)
        if not prefix.lock_alone():
            continue
        prefix.notes.add()
        failure = prefix.check_or_make(tell)
        tell("doing the check of the wine prefix")
        fcntl.flock(prefix.lock, fcntl.LOCK_SH)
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
    """Runs a job: with --wine it holds the lock shared (notes itself) until
    the last process of the job has ended, so the job may outlive a script
    killed outright and the prefix is not repaired under it. No process of
    the job gets the lock's descriptor or the note's."""
    wine = argv[:1] == ["--wine"]
    argv = argv[1:] if wine else argv
    prefix = None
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
            prefix.notes.add()
        signals.check()
        command = ["bash", "-c", 'source "$1"; shift; "$@"', "qv-job", os.environ["QV_COMMON"], *argv]
        started = Job(signals, command)
        started.argv = argv
        return started.finish()
    except Stop:
        if started is not None:
            started.end()
        return 128 + signals.came
    finally:
        if prefix is not None and prefix.notes:
            prefix.notes.drop()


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
