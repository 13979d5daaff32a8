// lap ROUNDS WARMUP COMMANDS: the timer of the start-up rows.  COMMANDS has
// one command a line, fields separated by tabs: the file for standard input
// ("-" for none), then any NAME=VALUE that the command's environment holds
// besides lap's own, then the program (a full path) and its arguments.  Each
// round runs every command once, in turn, starting with a different one each
// round, so that load elsewhere on the machine falls on all of them alike.
// Prints for each command the median wall time in nanoseconds and the peak
// resident memory in KiB of its runs.  Written in C and started once, so
// that the timer adds a fork and a wait to each run and nothing else.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

struct command {
  char* in;
  char* argv[16];
  char* set[8];
  int sets;
  char** envp;
  long long* ns;
  long peak_kib;
};
extern char** environ;

// lap's environment with `set` (NAME=VALUE each) in place of what it has of
// those names.
static char** environment(char** set, int n) {
  int size = 0;
  while (environ[size]) ++size;
  char** envp = calloc((size_t)(size + n + 1), sizeof *envp);
  int k = 0;
  for (int i = 0; i < size; ++i) {
    int replaced = 0;
    for (int j = 0; j < n; ++j) {
      size_t name = strcspn(set[j], "=") + 1;
      if (strncmp(environ[i], set[j], name) == 0) replaced = 1;
    }
    if (!replaced) envp[k++] = environ[i];
  }
  for (int j = 0; j < n; ++j) envp[k++] = set[j];
  return envp;
}

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

static int by_value(const void* a, const void* b) {
  long long x = *(const long long*)a, y = *(const long long*)b;
  return (x > y) - (x < y);
}

static long long run(struct command* c) {
  long long start = now_ns();
  pid_t child = fork();
  if (child == 0) {
    int in = open(strcmp(c->in, "-") == 0 ? "/dev/null" : c->in, O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execve(c->argv[0], c->argv, c->envp);
    _exit(127);
  }
  int status;
  struct rusage usage;
  if (child < 0 || wait4(child, &status, 0, &usage) != child) exit(2);
  long long ns = now_ns() - start;
  if (WIFEXITED(status) && WEXITSTATUS(status) >= 126) {
    fprintf(stderr, "lap: cannot run %s\n", c->argv[0]);
    exit(2);
  }
  if (usage.ru_maxrss > c->peak_kib) c->peak_kib = usage.ru_maxrss;
  return ns;
}

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  int rounds = atoi(argv[1]), warmup = atoi(argv[2]);
  FILE* list = fopen(argv[3], "r");
  if (!list || rounds < 1) return 2;
  struct command commands[64];
  int n = 0;
  char* line = NULL;
  size_t capacity = 0;
  while (n < 64 && getline(&line, &capacity, list) > 0) {
    struct command* c = &commands[n++];
    memset(c, 0, sizeof *c);
    line[strcspn(line, "\n")] = '\0';
    c->in = strdup(strtok(line, "\t"));
    int k = 0;
    for (char* field; k < 15 && (field = strtok(NULL, "\t"));) {
      if (k == 0 && field[0] != '/' && strchr(field, '=') && c->sets < 8)
        c->set[c->sets++] = strdup(field);
      else
        c->argv[k++] = strdup(field);
    }
    c->envp = environment(c->set, c->sets);
    c->ns = calloc((size_t)rounds, sizeof *c->ns);
  }
  for (int r = -warmup; r < rounds; ++r) {
    for (int i = 0; i < n; ++i) {
      struct command* c = &commands[((r < 0 ? -r : r) + i) % n];
      long long ns = run(c);
      if (r >= 0) c->ns[r] = ns;
    }
  }
  for (int i = 0; i < n; ++i) {
    qsort(commands[i].ns, (size_t)rounds, sizeof *commands[i].ns, by_value);
    long long median = rounds % 2
                           ? commands[i].ns[rounds / 2]
                           : (commands[i].ns[rounds / 2 - 1] + commands[i].ns[rounds / 2]) / 2;
    printf("%lld %ld\n", median, commands[i].peak_kib);
  }
  // Given back, so that a sanitizer's leak check at the end sees none.
  for (int i = 0; i < n; ++i) {
    struct command* c = &commands[i];
    free(c->in);
    for (int k = 0; c->argv[k]; ++k) free(c->argv[k]);
    for (int j = 0; j < c->sets; ++j) free(c->set[j]);
    free(c->envp);
    free(c->ns);
  }
  free(line);
  fclose(list);
  return 0;
}
