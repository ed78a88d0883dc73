// The program's entry point lives with the application object.
int zubMain(int argc, char** argv);

int main(int argc, char** argv) {
    return zubMain(argc, argv);
}
