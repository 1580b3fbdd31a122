#!/usr/bin/python3
"""Drives the running application through every tab and page for a while, and checks it.

  soak_drive.py --minutes M --pid PID --log PROXY_LOG --report FILE [--join-code CODE] [--seed N]

Finds controls through the accessibility tree (AT-SPI) and operates them from outside with
xdotool: tab shortcuts, clicks, typing, Escape, the capture hot keys. What the hostile service
answered comes from its log. Faults, one a line, go to stdout; the figures to the report (JSON).
Exits 1 on any fault.
"""
import argparse
import json
import os
import random
import re
import subprocess
import sys
import time

import pyatspi

# Texts that say a request went through, with the request behind each (method, path pattern).
SUCCESS = [
    (re.compile(r"^✓ Đã lưu cài đặt engine\."), "PATCH", re.compile(r"^/v1/settings$")),
    (re.compile(r"^✓ Đã liên kết!"), "POST", re.compile(r"^/v1/dodidev/device/bind$")),
    (re.compile(r"^✓ Đã lưu$"), "PUT", re.compile(r"^/v1/class/profile/me$")),
    (re.compile(r"^Tuyệt! Không tìm thấy lỗi nào\."), "POST", re.compile(r"^/v1/ai/grammar$")),
    (re.compile(r"^✓ Đã lưu \""), "POST", re.compile(r"^/v1/vocab$")),
    (re.compile(r"^✓ Đã lưu — sẽ nhắc ôn lại!"), "POST", re.compile(r"^/v1/vocab$")),
]
# Buttons the monkey leaves alone: they leave the run (sign-out, a browser, a file dialog, the
# microphone), wait for a key press, or destroy the demo data the next rounds need.
AVOID = re.compile(r"Đăng xuất|^Gỡ|^Đổi|Xóa|Xoá|OCR|Aptis|Khởi động|Mở |trình duyệt|^Nói$|Chạm để|"
                   r"Đăng nhập bằng Google|Google|Tạo tài khoản|^Đăng ký$|Quên")
# The client gives up on a request after this long; a request not answered by then has failed.
CLIENT_LIMIT = 20.0

WORDS = ["apple", "river", "borrow", "quiet", "journey", "weather", "bright", "improve"]
SENTENCES = ["She go to school every day.", "I has two brother and one sister.",
             "Yesterday we walk to the park.", "This is a good idea for everyone."]


def now():
    return time.time()


def xdo(*args):
    SCREEN.changed()
    subprocess.run(["xdotool", *args], check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Screen:
    """The application's accessibility tree, read fresh on every call."""

    def __init__(self):
        self.app = None
        self.cache = None

    def changed(self):
        """Input went to the application: the next read walks the tree again."""
        self.cache = None

    def application(self):
        for _ in range(50):
            try:
                if self.app is not None and self.app.name == "Orvi" and self.app.childCount > 0:
                    return self.app
            except Exception:
                pass
            self.app = None
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                try:
                    if a is not None and a.name == "Orvi":
                        self.app = a
                        return a
                except Exception:
                    continue
            time.sleep(0.2)
        return None

    def shown(self):
        if self.cache is not None and now() - self.cache[0] < 1.0:
            return self.cache[1]
        out = []

        def walk(node, depth):
            if depth > 60:
                return
            try:
                states = node.getState()
                role = node.getRole()
            except Exception:
                return
            if role != pyatspi.ROLE_APPLICATION and not states.contains(pyatspi.STATE_SHOWING):
                return
            out.append(node)
            try:
                count = node.childCount
            except Exception:
                return
            for i in range(min(count, 400)):
                try:
                    child = node.getChildAtIndex(i)
                except Exception:
                    continue
                if child is not None:
                    walk(child, depth + 1)

        app = self.application()
        began = now()
        if app is not None:
            walk(app, 0)
        if os.environ.get("ORVI_SOAK_TRACE") and now() - began > 2:
            print("soak: slow tree walk: %d objects in %.1f s" % (len(out), now() - began), flush=True)
        self.cache = (now(), out)
        return out

    @staticmethod
    def info(node):
        try:
            return node.getRole(), node.name or ""
        except Exception:
            return None, ""

    def find(self, role, name=None, match=None):
        for node in self.shown():
            r, n = self.info(node)
            if r != role:
                continue
            if name is not None and n != name:
                continue
            if match is not None and not re.search(match, n):
                continue
            return node
        return None

    def all(self, roles):
        return [n for n in self.shown() if self.info(n)[0] in roles]

    def labels(self):
        names = []
        for node in self.shown():
            r, n = self.info(node)
            if r in (pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC, pyatspi.ROLE_HEADING) and n:
                names.append(n)
        return names


def extents(node):
    try:
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height
    except Exception:
        return None


def frame_box(screen):
    frame = screen.find(pyatspi.ROLE_FRAME)
    return extents(frame) if frame is not None else (0, 0, 1280, 800)


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except Exception:
        return None


SCREEN = Screen()


class Driver:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.screen = SCREEN
        self.faults = []
        self.expired_at = 0.0  # the last time the session ended (a 401): typing before it is gone
        self.sign_ins = 0
        self.steps = 0
        self.log_pos = 0
        self.answers = []  # (time, kind, method, path, status, outcome)

    # --- the hostile service's log
    def read_log(self):
        try:
            with open(self.args.log, encoding="utf-8", errors="replace") as f:
                f.seek(self.log_pos)
                data = f.read()
                self.log_pos = f.tell()
        except FileNotFoundError:
            return
        for line in data.splitlines():
            parts = line.split("\t")
            if len(parts) >= 6:
                self.answers.append((int(parts[0]) / 1000.0, parts[1], parts[2], parts[3], int(parts[4]), parts[5]))
                if parts[1] == "401" or parts[4] == "401":
                    self.expired_at = max(self.expired_at, int(parts[0]) / 1000.0)

    def answers_since(self, t, method=None, path=None):
        self.read_log()
        return [a for a in self.answers
                if a[0] >= t and (method is None or a[2] == method) and (path is None or path.search(a[3]))]

    def trace(self, text):
        if os.environ.get("ORVI_SOAK_TRACE"):
            print("soak: %.1f s: %s" % (now() - self.started, text), flush=True)

    def fault(self, text):
        line = "soak: %s (after %.0f s)" % (text, now() - self.started)
        print(line, flush=True)
        self.faults.append(line)

    # --- input
    def click(self, node):
        box = extents(node)
        if box is None:
            return False
        fx, fy, fw, fh = frame_box(self.screen)
        x, y, w, h = box
        # Off the window: scroll it in with the wheel over the content.
        for _ in range(12):
            if y >= fy + 40 and y + min(h, 40) <= fy + fh:
                break
            xdo("mousemove", str(fx + fw // 2 + 100), str(fy + fh // 2), "click", "5" if y > fy else "4")
            time.sleep(0.15)
            box = extents(node)
            if box is None:
                return False
            x, y, w, h = box
        cx, cy = x + max(1, min(w, 400)) // 2, y + max(1, min(h, 40)) // 2
        if not (fx <= cx <= fx + fw and fy <= cy <= fy + fh):
            return False
        xdo("mousemove", str(cx), str(cy), "click", "1")
        time.sleep(0.3)
        return True

    def type_into(self, node, text):
        if not self.click(node):
            return False
        # Only a field that took the focus gets the typing: the tree read a moment ago may show a
        # field that has since been hidden (a list pane while its list reloads), and keys typed
        # then reach no field at all, which is not typing lost.
        try:
            focused = node.getState().contains(pyatspi.STATE_FOCUSED)
        except Exception:
            focused = False
        if not focused:
            self.trace("not typing %r: %r did not take the focus" % (text, self.screen.info(node)[1]))
            return False
        xdo("key", "ctrl+a")
        xdo("type", "--delay", "15", text)
        time.sleep(0.2)
        return True

    def key(self, *keys):
        xdo("key", *keys)
        time.sleep(0.25)

    def focus_window(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Orvi$"], capture_output=True, text=True)
        ids = out.stdout.split()
        if ids:
            xdo("windowactivate", "--sync", ids[0])

    # --- checks
    def keeps(self, node, text, what, since, method=None, path=None, clears_on_success=False):
        """The field still holds what was typed, unless a success legitimately cleared it."""
        if self.expired_at >= since:
            return
        value = text_of(node)
        if value is None:  # the field went away with its page
            return
        if text in value:
            return
        if clears_on_success:
            answered = self.answers_since(since, method, path)
            if answered and answered[-1][5] != "fail":
                return
        self.fault("%s lost what was typed: %r became %r" % (what, text, value))

    def check_success_texts(self):
        labels = self.screen.labels()
        t = now()
        for label in labels:
            for pattern, method, path in SUCCESS:
                if not pattern.search(label):
                    continue
                answered = [a for a in self.answers_since(0, method, path)]
                if not answered:
                    continue
                last = answered[-1]
                # Only once the client has surely finished with that answer.
                settle = CLIENT_LIMIT + 1 if last[1] in ("hang", "trickle") else 2.5
                if last[5] == "fail" and t - last[0] > settle and last[0] > self.expired_at:
                    self.fault("%r shown after %s %s failed (%s)" % (label, method, last[3], last[1]))

    def signed_in(self):
        return self.screen.find(pyatspi.ROLE_PUSH_BUTTON, name="Cài đặt") is not None

    def ensure_signed_in(self):
        if self.signed_in():
            return
        for _ in range(30):
            if self.signed_in():
                return
            password = self.screen.find(pyatspi.ROLE_PASSWORD_TEXT)
            email = self.screen.find(pyatspi.ROLE_TEXT)
            if password is not None and email is not None:
                self.focus_window()
                # The form may have been left on registering: the first "Đăng nhập" is its segment.
                mode = self.screen.find(pyatspi.ROLE_PUSH_BUTTON, name="Đăng nhập")
                if mode is not None and self.screen.find(pyatspi.ROLE_PUSH_BUTTON, name="Tạo tài khoản") is not None:
                    self.click(mode)
                    password = self.screen.find(pyatspi.ROLE_PASSWORD_TEXT)
                    email = self.screen.find(pyatspi.ROLE_TEXT)
                    if password is None or email is None:
                        continue
                self.type_into(email, "demo@orvi.test")
                self.type_into(password, "orvi-demo")
                self.key("Return")
                self.sign_ins += 1
                for _ in range(40):
                    if self.signed_in():
                        time.sleep(1)
                        return
                    time.sleep(0.25)
            time.sleep(0.5)

    def back_to_tabs(self):
        for _ in range(6):
            if self.screen.find(pyatspi.ROLE_PUSH_BUTTON, name="Quay lại") is None:
                break
            self.key("Escape")
            time.sleep(0.3)
        # The exam tab takes a paper in place, with a back button of its own.
        back = self.screen.find(pyatspi.ROLE_PUSH_BUTTON, name="Về danh sách đề")
        if back is not None:
            self.click(back)
            # A paper with answers asks before they are thrown away.
            leave = self.wait_for(lambda: self.screen.find(pyatspi.ROLE_PUSH_BUTTON, name="Thoát"), 1.5)
            if leave is not None:
                self.click(leave)

    TABS = ["Ôn tập", "Sổ từ", "Luyện nói", "Gia sư", "Viết", "Bài tập", "Thi thử", "Lớp học", "Cài đặt"]

    # What each tab shows whatever its state, where there is such a thing.
    MARKS = {1: (pyatspi.ROLE_HEADING, "^Ôn tập$"), 2: (pyatspi.ROLE_HEADING, "^Sổ từ$"),
             3: (pyatspi.ROLE_HEADING, "^Luyện nói$"), 4: (pyatspi.ROLE_CHECK_BOX, "^Chế độ Voice"),
             5: (pyatspi.ROLE_TEXT, "^Bài viết$"), 8: (pyatspi.ROLE_PUSH_BUTTON, "^Lớp quản lý$"),
             9: (pyatspi.ROLE_HEADING, "^Cài đặt$")}

    def on_tab(self, n):
        if n not in self.MARKS:
            return None
        role, mark = self.MARKS[n]
        return self.wait_for(lambda: self.screen.find(role, match=mark), 3.0) is not None

    def tab(self, n):
        self.back_to_tabs()
        self.key("ctrl+%d" % n)
        time.sleep(0.5)
        if self.on_tab(n) is False:
            # The shortcut did not reach the window (focus elsewhere): the rail's button does it.
            self.trace("ctrl+%d missed" % n)
            self.focus_window()
            button = self.screen.find(pyatspi.ROLE_PUSH_BUTTON, name=self.TABS[n - 1])
            if button is not None:
                self.click(button)
                time.sleep(1.0)
        # A screen that failed to load offers to try again: take it, so the run reaches its forms.
        for _ in range(2):
            retry = self.screen.find(pyatspi.ROLE_PUSH_BUTTON, name="Thử lại")
            if retry is None:
                break
            self.click(retry)
            time.sleep(1.5)

    def content_buttons(self):
        fx, fy, fw, fh = frame_box(self.screen)
        out = []
        for node in self.screen.all({pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
                                     pyatspi.ROLE_RADIO_BUTTON}):
            _, name = self.screen.info(node)
            box = extents(node)
            if not name or AVOID.search(name) or box is None:
                continue
            if box[0] < fx + 230 and box[2] <= 230:  # the navigation rail
                continue
            try:
                if not node.getState().contains(pyatspi.STATE_ENABLED):
                    continue
            except Exception:
                continue
            out.append(node)
        return out

    def monkey(self, presses):
        for _ in range(presses):
            buttons = self.content_buttons()
            if not buttons:
                return
            self.click(self.rng.choice(buttons))
            time.sleep(0.6)

    # --- the tabs
    def review(self):
        self.tab(1)
        for _ in range(3):
            self.key("space")
            self.key(str(self.rng.randint(1, 4)))
        self.monkey(2)

    def wordbook(self):
        self.tab(2)
        search = self.screen.find(pyatspi.ROLE_TEXT, name="Tìm từ…") or self.screen.find(pyatspi.ROLE_TEXT)
        if search is None:
            return
        since = now()
        word = self.rng.choice(["li", "ru", "bo", "we", "zz"])
        if not self.type_into(search, word):
            return
        time.sleep(1.0)
        self.keeps(search, word, "wordbook search", since)
        items = [n for n in self.screen.all({pyatspi.ROLE_LIST_ITEM})]
        if items:
            self.click(self.rng.choice(items))
            time.sleep(1.0)
            self.monkey(1)
        self.back_to_tabs()
        search = self.screen.find(pyatspi.ROLE_TEXT, name="Tìm từ…")
        if search is not None and now() > since:
            self.keeps(search, word, "wordbook search (after opening a word)", since)

    def speak(self):
        self.tab(3)
        self.monkey(2)

    def tutor(self):
        self.tab(4)
        field = self.screen.find(pyatspi.ROLE_TEXT)
        if field is not None and self.type_into(field, "How do I use the word borrow?"):
            self.key("Return")
        time.sleep(1.0)

    def write(self):
        self.tab(5)
        editor = self.screen.find(pyatspi.ROLE_TEXT, name="Bài viết")
        if editor is None:
            return
        sentence = self.rng.choice(SENTENCES)
        since = now()
        if not self.type_into(editor, sentence):
            return
        self.trace("typed")
        check = self.screen.find(pyatspi.ROLE_PUSH_BUTTON, name="Kiểm tra")
        if check is not None:
            self.click(check)
        self.trace("checked")
        for _ in range(8):
            time.sleep(0.5)
            self.check_success_texts()
        self.trace("read")
        editor = self.screen.find(pyatspi.ROLE_TEXT, name="Bài viết") or editor
        self.keeps(editor, sentence, "writing editor", since)
        self.monkey(1)

    def drill(self):
        self.tab(6)
        start = self.screen.find(pyatspi.ROLE_PUSH_BUTTON, name="Bắt đầu")
        if start is not None:
            self.click(start)
            time.sleep(1.5)
        for _ in range(3):
            field = self.screen.find(pyatspi.ROLE_TEXT)
            if field is not None:
                self.type_into(field, "I have lived here since 2010")
                self.key("Return")
            self.monkey(1)

    def wait_for(self, find, seconds=6.0):
        """Polls find() until it gives something, for up to the given time."""
        end = now() + seconds
        while True:
            found = find()
            if found or now() >= end:
                return found
            time.sleep(0.4)
            self.screen.changed()

    def focused_text(self, presses):
        """Walks the focus with Tab until a text field has it."""
        for _ in range(presses):
            self.key("Tab")
            for node in self.screen.shown():
                try:
                    if node.getRole() == pyatspi.ROLE_TEXT and node.getState().contains(pyatspi.STATE_FOCUSED):
                        return node
                except Exception:
                    continue
        return None

    def answer_fields(self, what, presses):
        """Types into the answer fields shown (or reached with Tab), presses a few buttons, and
        checks that the fields kept their text."""
        typed = []
        since = now()
        fields = self.screen.all({pyatspi.ROLE_TEXT})[:4]
        if not fields:
            reached = self.focused_text(25)
            fields = [reached] if reached is not None else []
        for i, field in enumerate(fields):
            token = "answer%d %s" % (i + 1, self.rng.choice(WORDS))
            if self.type_into(field, token):
                typed.append((field, token))
        for _ in range(presses):
            buttons = [b for b in self.content_buttons() if not re.search(r"Nộp|Quay lại", self.screen.info(b)[1])]
            if buttons:
                self.click(self.rng.choice(buttons))
                time.sleep(0.5)
        for field, token in typed:
            self.keeps(field, token, what, since)
        return typed

    def exam(self):
        self.tab(7)
        papers = self.wait_for(lambda: [b for b in self.content_buttons()
                                        if re.search(r"Đề|phút", self.screen.info(b)[1])])
        self.trace("papers %d" % len(papers))
        if papers:
            self.click(self.rng.choice(papers))
            time.sleep(2.0)
            self.trace("opened")
            self.answer_fields("exam answers", 2)
            self.trace("answered")
            submit = self.screen.find(pyatspi.ROLE_PUSH_BUTTON, match=r"^Nộp")
            if submit is not None and self.rng.random() < 0.5:
                fields = [(f, text_of(f)) for f in self.screen.all({pyatspi.ROLE_TEXT})]
                since = now()
                self.click(submit)
                time.sleep(2.0)
                if not self.answers_since(since, "POST", re.compile(r"/submit$")) or \
                        self.answers_since(since, "POST", re.compile(r"/submit$"))[-1][5] == "fail":
                    for f, value in fields:
                        if value:
                            self.keeps(f, value, "exam answers after a failed submit", since)
        self.back_to_tabs()
        self.tab(7)
        self.monkey(1)

    def classes(self):
        self.tab(8)
        segment = self.screen.find(pyatspi.ROLE_PUSH_BUTTON, name="Lớp quản lý")
        if segment is not None:
            self.click(segment)
        code = self.screen.find(pyatspi.ROLE_TEXT, name="Mã lớp")
        if code is not None and self.args.join_code and self.rng.random() < 0.5:
            if self.type_into(code, self.args.join_code):
                self.key("Return")
                time.sleep(1.5)
        cards = [b for b in self.content_buttons()
                 if self.screen.info(b)[1] not in ("Lớp quản lý", "Khóa học", "Vào lớp", "Thêm từ (Ctrl+N)")]
        if cards:
            self.click(self.rng.choice(cards))
            time.sleep(1.5)
            tests = [b for b in self.content_buttons() if re.search(r"[Kk]iểm tra|Làm bài|Bài", self.screen.info(b)[1])]
            if tests:
                self.click(self.rng.choice(tests))
                time.sleep(1.5)
            self.answer_fields("class-test answers", 2)
        self.back_to_tabs()
        self.courses()

    def courses(self):
        self.tab(8)
        segment = self.screen.find(pyatspi.ROLE_PUSH_BUTTON, name="Khóa học")
        if segment is None:
            return
        self.click(segment)
        time.sleep(1.0)
        enter = [b for b in self.content_buttons() if re.search(r"^(Vào học|Đăng ký) ", self.screen.info(b)[1])]
        if enter:
            self.click(self.rng.choice(enter))
            time.sleep(1.5)
            lessons = [b for b in self.content_buttons() if self.screen.info(b)[1] not in ("Quay lại",)]
            if lessons:
                self.click(self.rng.choice(lessons))
                time.sleep(1.5)
            comment = self.screen.find(pyatspi.ROLE_TEXT, name="Bình luận")
            if comment is not None:
                text = "Great lesson %d" % self.rng.randint(1, 999)
                since = now()
                if self.type_into(comment, text):
                    self.key("Return")
                    time.sleep(2.0)
                    self.keeps(comment, text, "comment field", since, "POST", re.compile(r"/comments$"),
                               clears_on_success=True)
            self.monkey(1)
        self.back_to_tabs()
        segment = self.screen.find(pyatspi.ROLE_PUSH_BUTTON, name="Lớp quản lý")
        if segment is not None:
            self.click(segment)

    def settings(self):
        self.tab(9)
        since = now()
        engine = self.wait_for(lambda: self.screen.find(pyatspi.ROLE_COMBO_BOX, name="Engine"))
        if engine is not None and self.click(engine):
            self.key("Down")
            self.key("Return")
            time.sleep(0.3)
            if self.screen.find(pyatspi.ROLE_LIST) is not None or self.screen.find(pyatspi.ROLE_MENU) is not None:
                self.key("Escape")  # a popup still open would take the next clicks
        save = self.screen.find(pyatspi.ROLE_PUSH_BUTTON, name="Lưu cài đặt")
        if save is not None:
            self.click(save)
        name = self.screen.find(pyatspi.ROLE_TEXT, name="Họ và tên")
        age = self.screen.find(pyatspi.ROLE_TEXT, match=r"^Tuổi")
        typed = []
        learner = "Nguyen Van %s" % self.rng.choice(["An", "Binh", "Chi"])
        if name is not None and self.type_into(name, learner):
            typed.append((name, learner, "profile name"))
        years = str(self.rng.randint(6, 60))
        if age is not None and self.type_into(age, years):
            typed.append((age, years, "profile age"))
        profile = self.screen.find(pyatspi.ROLE_PUSH_BUTTON, name="Lưu hồ sơ")
        if profile is not None:
            self.click(profile)
        bind = self.screen.find(pyatspi.ROLE_PUSH_BUTTON, name="Liên kết")
        if bind is not None:
            fields = [f for f in self.screen.all({pyatspi.ROLE_TEXT})
                      if self.screen.info(f)[1] not in ("Họ và tên",) and not self.screen.info(f)[1].startswith("Tuổi")]
            if fields:
                self.type_into(fields[-1], "%06d" % self.rng.randint(0, 999999))
            self.click(bind)
        for _ in range(6):
            time.sleep(0.5)
            self.check_success_texts()
        for field, value, what in typed:
            self.keeps(field, value, what, since)

    def add_sheet(self):
        self.back_to_tabs()
        self.key("ctrl+n")
        time.sleep(1.0)
        field = self.screen.find(pyatspi.ROLE_TEXT, name="Từ cần thêm")
        if field is not None:
            word = self.rng.choice(WORDS)
            since = now()
            if self.type_into(field, word):
                self.key("Return")
                for _ in range(5):
                    time.sleep(0.5)
                    self.check_success_texts()
                field = self.screen.find(pyatspi.ROLE_TEXT, name="Từ cần thêm") or field
                self.keeps(field, word, "add-word field", since, "POST", re.compile(r"^/v1/(vocab|translate)$"),
                           clears_on_success=True)
        self.key("Escape")
        time.sleep(0.5)

    def capture_keys(self):
        subprocess.run(["sh", "-c", "printf %s | xclip -selection clipboard" % self.rng.choice(WORDS)], check=False)
        self.key("ctrl+shift+t")
        time.sleep(2.0)
        self.check_success_texts()
        save = self.screen.find(pyatspi.ROLE_PUSH_BUTTON, match=r"Lưu")
        if save is not None:
            self.click(save)
            time.sleep(1.0)
            self.check_success_texts()
        self.key("Escape")
        self.key("ctrl+shift+s")
        time.sleep(1.5)
        xdo("mousemove", "300", "200", "mousedown", "1", "mousemove", "500", "300", "mousemove", "700", "400", "mouseup", "1")
        time.sleep(2.0)
        self.key("Escape")
        time.sleep(0.5)
        self.focus_window()

    def rss(self):
        try:
            with open("/proc/%d/status" % self.args.pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1]) // 1024
        except OSError:
            return None
        return None

    def rss_parts(self):
        """RSS split into anonymous memory (the heaps, the JavaScript heap), mapped files (code,
        fonts, models) and shared memory (the window's buffers), in MB."""
        parts = {}
        try:
            with open("/proc/%d/status" % self.args.pid) as f:
                for line in f:
                    for key, name in (("RssAnon:", "anonMb"), ("RssFile:", "fileMb"), ("RssShmem:", "shmemMb")):
                        if line.startswith(key):
                            parts[name] = int(line.split()[1]) // 1024
        except OSError:
            pass
        return parts

    def heap_probe(self, when, trim):
        """ORVI_SOAK_PROBE: glibc's own figures (bytes in use against bytes held by the allocator,
        printed by malloc_stats into the application's output) and, at the end, RSS before and
        after malloc_trim hands freed memory back: objects that stay show as bytes in use, freed
        memory the allocator keeps only as bytes held. The probes after rounds 1 and 2 do not trim, so the
        growth measured after it is the same as in a run without the probe."""
        if not os.environ.get("ORVI_SOAK_PROBE"):
            return None
        before = self.rss()
        calls = ["-ex", "call (void)malloc_stats()"]
        if trim:
            calls += ["-ex", "call (int)malloc_trim(0)", "-ex", "call (void)malloc_stats()"]
        subprocess.run(["gdb", "-p", str(self.args.pid), "-batch", "-nx", *calls],
                       check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        probe = {"when": when, "rssMb": before, **self.rss_parts()}
        if trim:
            probe["rssAfterTrimMb"] = self.rss()
            probe["anonAfterTrimMb"] = self.rss_parts().get("anonMb")
        print("soak: probe %s: %s (malloc_stats in the application's output)" % (when, probe), flush=True)
        return probe

    def alive(self):
        return os.path.exists("/proc/%d" % self.args.pid) and self.rss() is not None

    def run(self):
        self.started = now()
        end = self.started + self.args.minutes * 60
        steps = [self.review, self.wordbook, self.speak, self.tutor, self.write, self.drill, self.exam,
                 self.classes, self.settings, self.add_sheet, self.capture_keys]
        rss_first = None
        rss_rounds = []
        probes = []
        rounds = 0
        self.focus_window()
        baseline_round = None
        while True:
            round_began = now()
            for step in steps:
                if not self.alive():
                    break
                self.ensure_signed_in()
                self.focus_window()
                try:
                    step()
                except Exception as e:  # a control that vanished under the driver: go on
                    print("soak: note: %s: %s" % (step.__name__, e), flush=True)
                self.check_success_texts()
                self.steps += 1
                if os.environ.get("ORVI_SOAK_TRACE"):
                    print("soak: step %s done at %.1f s" % (step.__name__, now() - self.started), flush=True)
                    subprocess.run(["import", "-window", "root", os.path.join(os.path.dirname(self.args.report),
                                                                             "step%d_%s.png" % (self.steps, step.__name__))])
            if not self.alive():
                self.fault("the application is gone")
                break
            rounds += 1
            rss_rounds.append(self.rss())
            self.read_log()
            # Growth counts from the end of the first round run within one session: a 401 drops
            # every screen, and they are built again only as the driver visits them after signing
            # in, so a round cut by one has not built every tab.
            if rss_first is None and self.expired_at < round_began:
                rss_first = rss_rounds[-1]
                baseline_round = rounds
            if now() >= end:
                break
            if rounds <= 2:
                probes.append(self.heap_probe("round %d" % rounds, trim=False))
        rss_last = self.rss()
        probes.append(self.heap_probe("end", trim=True))
        self.read_log()
        kinds = {}
        for a in self.answers:
            kinds[a[1]] = kinds.get(a[1], 0) + 1
        grew = (rss_last - rss_first) if rss_first is not None and rss_last is not None else None
        if grew is not None and grew >= 50:
            self.fault("memory grew %d MB after every tab was visited (%d → %d MB)" % (grew, rss_first, rss_last))
        if baseline_round is None or baseline_round == rounds:
            # A one-round run (or one whose every round but the last met a 401) has nothing after it.
            print("soak: memory growth not measured: no round after the first whole one", flush=True)
        report = {"seconds": round(now() - self.started), "rounds": rounds, "steps": self.steps,
                  "signIns": self.sign_ins, "requests": len(self.answers), "kinds": kinds,
                  "rssAfterFirstRoundMb": rss_first, "baselineRound": baseline_round, "rssAtEndMb": rss_last,
                  "rssByRoundMb": rss_rounds,
                  "faults": self.faults}
        if any(probes):
            report["probes"] = [p for p in probes if p]
        with open(self.args.report, "w", encoding="utf-8") as f:
            json.dump(report, f, ensure_ascii=False, indent=1)
        return 1 if self.faults else 0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--minutes", type=float, required=True)
    p.add_argument("--pid", type=int, required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--report", required=True)
    p.add_argument("--join-code", default="")
    p.add_argument("--seed", type=int, default=1)
    sys.exit(Driver(p.parse_args()).run())


if __name__ == "__main__":
    main()
