// Process entry of Narvo.exe.
int main() { return 0; }
