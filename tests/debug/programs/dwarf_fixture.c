/* A small C program for the ELF and DWARF reader: functions, a nested block, a
   self-referencing structure, a typedef, an enumeration, an array and initialised data. */

struct node {
    struct node* next;
    int value;
};
typedef struct node node_t;
enum color { RED, GREEN = 5 };

static node_t nodes[3];
int counter = 7;
volatile const int table[4] = {1, 2, 3, 4};
enum color favourite = GREEN;

static int helper(int x) {
    int y = x * 3;
    {
        int z = y + table[1];
        y = z;
    }
    return y;
}

int main(void) {
    node_t* n = &nodes[0];
    n->next = n;
    n->value = helper(counter) + favourite;
    for (;;) {
    }
}
