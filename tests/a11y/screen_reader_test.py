#!/usr/bin/python3
"""The program as a screen reader meets it, through the accessibility bus (AT-SPI).

On its own X server, session bus and accessibility bus, with the reference service on the address the
program is built for, it runs the real program with Qt's Linux accessibility on and walks what the
program tells assistive technologies: on the login screen it finds the fields and buttons by name
and role, types into them and presses them through their accessible actions; on the screens reached
it looks for the texts and roles a user would hear, the painted rows included; and it listens for the
announcements a user must hear (a refused sign-in, a screen that could not load, a transient message).

    screen_reader_test.py PROGRAM TONTINE_SERVER [PORT]

PORT is that of the loopback address the program is built for (8765 by default).

Where the system allows it, everything runs in private namespaces (network, processes): the service
then has the program's fixed loopback port to itself, and every process started here ends with the
test whatever happens. Elsewhere the port must be free.
"""

import fcntl
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import traceback

# The service address's port the program is built for.
PORT = int(sys.argv[3]) if len(sys.argv) > 3 else 8765
STEP_SECONDS = 45  # generous: the machine may be busy with builds
ISOLATED = "SCREEN_READER_TEST_ISOLATED"


def isolate():
    """Runs this script again in its own user, network and process namespaces, where allowed."""
    if os.environ.get(ISOLATED):
        return
    command = ["unshare", "--user", "--map-root-user", "--net", "--pid", "--fork", "--kill-child", "--mount-proc"]
    if shutil.which("unshare") and subprocess.run(command + ["true"], stderr=subprocess.DEVNULL).returncode == 0:
        os.environ[ISOLATED] = "1"
        os.execvp("unshare", command + [sys.executable] + sys.argv)
    os.environ[ISOLATED] = "0"
    print("note: no private namespaces here; the service needs port %d free" % PORT)


def loopback_up():
    """A new network namespace starts with its loopback interface down."""
    siocgifflags, siocsifflags, iff_up = 0x8913, 0x8914, 0x1
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        request = struct.pack("16sH", b"lo", 0)
        flags = struct.unpack("16sH", fcntl.ioctl(probe, siocgifflags, request))[1]
        fcntl.ioctl(probe, siocsifflags, struct.pack("16sH", b"lo", flags | iff_up))


class Processes:
    """The processes this test starts, each in a group of its own, ended last started first."""

    def __init__(self):
        self.started = []

    def start(self, name, command, **options):
        process = subprocess.Popen(command, start_new_session=True, **options)
        self.started.append((name, process))
        return process

    def stop(self, process):
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()

    def stop_all(self):
        for _, process in reversed(self.started):
            self.stop(process)


class Service:
    """The reference service on the program's port; stopped and started again on the same data."""

    def __init__(self, processes, command):
        self.processes = processes
        self.command = command
        self.process = None

    def start(self):
        self.process = self.processes.start("service", self.command, stdout=subprocess.DEVNULL)
        wait_until("the reference service listens", lambda: port_open(PORT) or self.process.poll() is not None)
        return self.process.poll() is None

    def stop(self):
        self.processes.stop(self.process)


def port_open(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def wait_until(what, condition, seconds=STEP_SECONDS, pump=None):
    deadline = time.monotonic() + seconds
    while True:
        if pump:
            pump()
        found = condition()
        if found:
            return found
        if time.monotonic() > deadline:
            raise AssertionError("not within %d s: %s" % (seconds, what))
        time.sleep(0.2)


class Checks:
    def __init__(self):
        self.failed = 0

    def check(self, name, passed, detail=""):
        print(("PASS " if passed else "FAIL ") + name + ("" if passed or not detail else "\n    " + detail))
        self.failed += 0 if passed else 1


def main():
    program, server = sys.argv[1], sys.argv[2]
    isolate()
    if os.environ[ISOLATED] == "1":
        loopback_up()
    if port_open(PORT):
        print("FAIL port %d is taken: the reference service cannot listen where the program looks" % PORT)
        return 1

    work = tempfile.mkdtemp(prefix="screen-reader-test-")
    processes = Processes()
    try:
        return run(program, server, work, processes)
    finally:
        processes.stop_all()
        shutil.rmtree(work, ignore_errors=True)


def run(program, server, work, processes):
    # An X server of its own.
    read_end, write_end = os.pipe()
    processes.start("Xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                    pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    # The number comes in two writes, then a line end: the pipe stays open until all of it is read.
    display = b""
    while not display.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        display += chunk
    os.close(read_end)
    display = display.decode().strip()
    if not display:
        print("FAIL the X server did not start")
        return 1
    os.environ["DISPLAY"] = ":" + display
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    os.environ["XDG_RUNTIME_DIR"] = runtime

    # A session bus of its own; the accessibility bus and its registry start on demand from it.
    bus = processes.start("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()

    database = os.path.join(work, "tontine.sqlite")
    service = Service(processes, [server, "--port", str(PORT), "--db", database, "--demo"])
    if not service.start():
        print("FAIL the reference service did not start")
        return 1

    # Read only now: the library connects to the buses named above.
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import GLib
    import pyatspi

    announced = []

    def on_showing(event):
        try:
            if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
                announced.append(event.source.name)
        except Exception:
            pass  # gone already

    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")

    def pump():
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)

    home = os.path.join(work, "home")
    os.mkdir(home)
    # No web browser to be found: opening the web site fails, and says so.
    no_browser = os.path.join(work, "bin")
    os.mkdir(no_browser)
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1", QT_QPA_PLATFORM="xcb",
                       HOME=home, XDG_DATA_HOME=home + "/.local/share", XDG_CONFIG_HOME=home + "/.config",
                       XDG_CACHE_HOME=home + "/.cache", PATH=no_browser)
    for variable in ("BROWSER", "DEFAULT_BROWSER"):
        environment.pop(variable, None)
    app_process = processes.start("program", [program], env=environment, stderr=open(work + "/program.log", "w"))

    checks = Checks()
    screen = Screen(pyatspi, app_process, pump)
    try:
        walk(screen, checks, announced, service, pump)
    except Exception:
        checks.check("the walk went to its end", False, traceback.format_exc().strip().replace("\n", "\n    "))
        print("What the program showed to assistive technologies at that point:")
        screen.print_tree()
        with open(work + "/program.log") as log:
            sys.stdout.write(log.read())
    print("%s" % ("all passed" if checks.failed == 0 else "%d failed" % checks.failed))
    return 0 if checks.failed == 0 else 1


class Screen:
    """The program's accessible tree, as an assistive technology reads it."""

    def __init__(self, pyatspi, process, pump):
        self.pyatspi = pyatspi
        self.process = process
        self.pump = pump

    def application(self):
        for app in self.pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def shown(self):
        """Every object on screen, with its role and name, depth first."""
        if self.process.poll() is not None:
            raise AssertionError("the program ended (status %s)" % self.process.returncode)
        found = []
        app = self.application()
        if app is None:
            return found
        showing = self.pyatspi.STATE_SHOWING
        pending = [app]
        try:
            while pending:
                node = pending.pop()
                if node is not app and not node.getState().contains(showing):
                    continue
                found.append(node)
                pending.extend(reversed([node.getChildAtIndex(i) for i in range(node.childCount)]))
        except Exception:
            return []  # the screen changed under the walk: read it again
        return [node for node in found if node is not None]

    def find(self, what, role, name=None, contains=None):
        def match():
            for node in self.shown():
                try:
                    if node.getRole() != role:
                        continue
                    said = node.name
                except Exception:
                    continue
                if (name is None or said == name) and (contains is None or all(part in said for part in contains)):
                    return node
            return None

        return wait_until(what, match, pump=self.pump)

    def press(self, node):
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            raise AssertionError("%r offers no Press action (only %s)" % (node.name, names))
        action.doAction(names.index("Press"))

    def type_into(self, node, text):
        node.queryEditableText().setTextContents(text)

    def print_tree(self):
        try:
            for node in self.shown():
                depth, parent = 0, node.parent
                while parent is not None and depth < 40:
                    depth, parent = depth + 1, parent.parent
                print("  " * depth + "[%s] %r" % (node.getRoleName(), node.name))
        except Exception as error:
            print("(the tree could not be read: %s)" % error)


def walk(screen, checks, announced, service, pump):
    p = screen.pyatspi

    def heard(what, text):
        wait_until(what, lambda: text in announced, pump=pump)
        checks.check(what, True)

    # The login screen: fields, the role switch and the buttons, found by role and name.
    code = screen.find("the client code field", p.ROLE_TEXT, "Code client")
    checks.check("login: a text field named “Code client”", True)
    client = screen.find("the Client segment", p.ROLE_RADIO_BUTTON, "Client")
    checks.check("login: the role switch is two radio buttons, “Client” checked",
                 client.getState().contains(p.STATE_CHECKED))
    screen.find("the Responsable segment", p.ROLE_RADIO_BUTTON, "Responsable")
    sign_in = screen.find("the sign-in button", p.ROLE_PUSH_BUTTON, "Se connecter")
    screen.find("the Klasio button", p.ROLE_PUSH_BUTTON, "Découvrir Klasio")
    checks.check("login: buttons “Se connecter” and “Découvrir Klasio”", True)

    # A refused sign-in is announced, then the client signs in for real.
    screen.type_into(code, "CL-9999")
    screen.press(sign_in)
    heard("login: the refusal is announced (“Code client inconnu.”)", "Code client inconnu.")
    screen.type_into(code, "CL-0001")
    screen.press(sign_in)
    screen.find("the greeting", p.ROLE_LABEL, "Bonjour, Afi Mensah")
    home = screen.find("the first tab", p.ROLE_PAGE_TAB, "Accueil")
    checks.check("client: signed in through the accessible action; the tab “Accueil” is selected",
                 home.getState().contains(p.STATE_SELECTED))
    screen.find("the balance's caption", p.ROLE_LABEL, "ÉPARGNE TOTALE")
    balance = screen.find("the balance", p.ROLE_LABEL, contains=(" FCFA",))
    checks.check("client dashboard: “ÉPARGNE TOTALE” and the balance “%s” are read" % balance.name, True)

    # A painted row says what the eye reads: type, amount, then its lines.
    screen.press(screen.find("the operations tab", p.ROLE_PAGE_TAB, "Opérations"))
    row = screen.find("an operation row", p.ROLE_LIST_ITEM, contains=(" FCFA, Carte : ", ", État : "))
    checks.check("client operations: a painted row reads “%s”" % row.name, True)

    # With the service gone, a screen that cannot load says so, aloud.
    service.stop()
    screen.press(screen.find("the groups tab", p.ROLE_PAGE_TAB, "Groupes"))
    heard("client groups: the error view is announced", "Impossible de charger les groupes.")
    screen.find("the error view", p.ROLE_NOTIFICATION, "Impossible de charger les groupes.")
    if not service.start():
        raise AssertionError("the reference service did not start again")

    # Signed out, the manager signs in.
    screen.press(screen.find("the sign-out button", p.ROLE_PUSH_BUTTON, "Déconnexion"))
    screen.press(screen.find("the Responsable segment", p.ROLE_RADIO_BUTTON, "Responsable"))
    identifier = screen.find("the identifier field", p.ROLE_TEXT, "Identifiant ou e-mail")
    password = screen.find("the password field", p.ROLE_PASSWORD_TEXT, "Mot de passe")
    checks.check("login: as a manager, “Identifiant ou e-mail” and a password field “Mot de passe”", True)
    screen.type_into(identifier, "admin")
    screen.type_into(password, "demo1234")
    screen.press(screen.find("the sign-in button", p.ROLE_PUSH_BUTTON, "Se connecter"))
    screen.find("the manager's title", p.ROLE_LABEL, "Vue responsable")
    checks.check("manager dashboard: reached; its title “Vue responsable” is read", True)

    # The management page: the client tiles and operation cards are painted rows.
    screen.press(screen.find("the management tab", p.ROLE_PAGE_TAB, "Gestion"))
    screen.find("the search field", p.ROLE_TEXT, "Code, alias, nom, prénom ou téléphone")
    tile = screen.find("a client tile", p.ROLE_LIST_ITEM, "Afi Mensah, Code : CL-0001 · Alias : Maman Afi")
    checks.check("management: a client tile reads “%s”" % tile.name, True)
    card = screen.find("an operation card", p.ROLE_LIST_ITEM, contains=(" FCFA, ", ", État : "))
    checks.check("management: an operation card reads “%s”" % card.name, True)

    # The collection: its choices and the lines of a sheet are painted rows too. Enter opens the
    # choice the keyboard starts on.
    screen.press(screen.find("the collection button", p.ROLE_PUSH_BUTTON, "Collecte"))
    choice = screen.find("a collection choice", p.ROLE_LIST_ITEM, contains=(", ", " carte"))
    checks.check("collection: a choice reads “%s”" % choice.name, True)
    p.Registry.generateKeyboardEvent(0xFF0D, None, p.KEY_SYM)  # Return
    line = screen.find("a collection line", p.ROLE_LIST_ITEM, contains=(", code CL-", ", attendu ", " FCFA, montant ",
                                                                         ", non payé"))
    checks.check("collection: a line reads “%s”" % line.name, True)
    screen.press(screen.find("the back button", p.ROLE_PUSH_BUTTON, "Retour"))
    screen.press(screen.find("the back button", p.ROLE_PUSH_BUTTON, "Retour"))

    # A transient message is announced.
    screen.press(screen.find("the web site button", p.ROLE_PUSH_BUTTON, "Ouvrir le site Web"))
    heard("manager: the snack bar is announced (“Impossible d’ouvrir le site Web.”)", "Impossible d’ouvrir le site Web.")


if __name__ == "__main__":
    sys.exit(main())
