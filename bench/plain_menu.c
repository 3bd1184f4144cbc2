/* A plain ncursesw menu, the reference for what ncurses itself costs: the same four entries
 * dialog and whiptail show, in a box on a blue screen, a bar that Up and Down move, Enter
 * to end. Built by measure_pty.py into its output directory; no part of doduv. */
#include <curses.h>
#include <locale.h>

static const char *const entries[] = {"1  Colours", "2  Keys", "3  Layout", "4  Save and exit"};
enum { count = 4, width = 44, height = 12 };

static void draw(WINDOW *menu, int bar) {
    for (int i = 0; i < count; ++i) {
        wattrset(menu, COLOR_PAIR(i == bar ? 3 : 2));
        mvwprintw(menu, 3 + i, 12, "%-20s", entries[i]);
    }
    wnoutrefresh(menu);
    doupdate();
}

int main(void) {
    setlocale(LC_ALL, "");
    initscr();
    cbreak();
    noecho();
    keypad(stdscr, TRUE);
    curs_set(0);
    start_color();
    init_pair(1, COLOR_CYAN, COLOR_BLUE);
    init_pair(2, COLOR_BLACK, COLOR_WHITE);
    init_pair(3, COLOR_WHITE, COLOR_BLUE);
    bkgd(COLOR_PAIR(1));
    mvaddstr(0, 1, "Configuration editor");
    wnoutrefresh(stdscr);

    WINDOW *menu = newwin(height, width, (LINES - height) / 2, (COLS - width) / 2);
    keypad(menu, TRUE);
    wbkgd(menu, COLOR_PAIR(2));
    box(menu, 0, 0);
    mvwaddstr(menu, 0, (width - 11) / 2, " Main menu ");
    mvwaddstr(menu, 1, 2, "Choose an option:");
    int bar = 0;
    draw(menu, bar);
    for (;;) {
        int key = wgetch(menu);
        if (key == KEY_DOWN)
            bar = (bar + 1) % count;
        else if (key == KEY_UP)
            bar = (bar + count - 1) % count;
        else if (key == '\n' || key == '\r' || key == KEY_ENTER || key == ERR)
            break;
        draw(menu, bar);
    }
    endwin();
    return 0;
}
