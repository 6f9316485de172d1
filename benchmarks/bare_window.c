// A bare GLFW + OpenGL 3 window the size of Torvel's, cleared and swapped while it waits for
// events: the floor that scripts/measure-memory.sh compares the program's memory with.
#include <GLFW/glfw3.h>

#include <stdio.h>

int main(void) {
    if (!glfwInit()) {
        fprintf(stderr, "bare_window: could not start GLFW\n");
        return 1;
    }
    // The same context the program asks for.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    GLFWwindow* window = glfwCreateWindow(1440, 900, "bare-window", NULL, NULL);
    if (!window) {
        fprintf(stderr, "bare_window: could not open the window\n");
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    while (!glfwWindowShouldClose(window)) {
        int w = 0, h = 0;
        glfwGetFramebufferSize(window, &w, &h);
        glViewport(0, 0, w, h);
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        glfwSwapBuffers(window);
        glfwWaitEventsTimeout(0.25);
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
